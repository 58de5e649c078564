#include "game/story/SaveDisableZoneHelper.h"

#include "engine/scene/Registry.h"
#include "game/story/SaveController.h"

HW_COMPONENT(SaveDisableZoneHelper) {}

namespace {
[[maybe_unused]] const bool kStaticsRegistered =
    (hw::RegisterStatic("SaveDisableZoneHelper.saveDisabled", &SaveDisableZoneHelper::saveDisabled), true);

void SaveNow() {
  if (SaveController::Instance) SaveController::Instance->Save();
}
}  // namespace

// A new game scene never starts suspended, and leaving the scene from inside the zone
// (to the main menu) must not leave every later save switched off.
void SaveDisableZoneHelper::OnCreate() { saveDisabled = false; }
void SaveDisableZoneHelper::OnDestroyed() { saveDisabled = false; }

bool SaveDisableZoneHelper::Applies(hw::Collider* other) const {
  return isQuestRunning && isQuestRunning(kQuest) && isPlayerCollider && isPlayerCollider(other);
}

void SaveDisableZoneHelper::OnTriggerEnter(hw::Collider* other) {
  if (!Applies(other)) return;
  SaveNow();
  saveDisabled = true;
  if (activateChildren) activateChildren();
}

void SaveDisableZoneHelper::OnTriggerExit(hw::Collider* other) {
  if (!Applies(other)) return;
  saveDisabled = false;
  SaveNow();
}
