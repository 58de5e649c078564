/*
 * Brackets the time in the zone with two saves, one on the way in and one on the way out.
 */
#include "game/story/SaveDisableZoneHelper.h"

#include "engine/scene/Registry.h"
#include "game/story/SaveController.h"

HW_COMPONENT(SaveDisableZoneHelper) {}

namespace {
void SaveNow() {
  if (SaveController::Instance) SaveController::Instance->Save();
}
}  // namespace

bool SaveDisableZoneHelper::Applies(hw::Collider* other) const {
  return isQuestRunning.Get() && isQuestRunning.Get()(kQuest) && isPlayerCollider.Get() && isPlayerCollider.Get()(other);
}

void SaveDisableZoneHelper::OnTriggerEnter(hw::Collider* other) {
  if (!Applies(other)) return;
  // Save returns at once while saveDisabled is set, so this must come before the flag; the exit
  // clears it first.
  SaveNow();
  saveDisabled = true;
  if (activateChildren.Get()) activateChildren.Get()();
}

void SaveDisableZoneHelper::OnTriggerExit(hw::Collider* other) {
  if (!Applies(other)) return;
  saveDisabled = false;
  SaveNow();
}
