#include "game/atmosphere/BasementTriggerController.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/player/M_FPSController.h"

HW_COMPONENT(BasementTriggerController) {}

namespace {
// Only the player's own capsule: an item thrown down the stairs is not the player.
bool IsPlayer(const hw::Collider* other) {
  const M_FPSController* p = M_FPSController::Instance;
  return other && p && other->gameObject == p->gameObject;
}
}  // namespace

void BasementTriggerController::OnCreate() {
  timeNWeatherController = hw::GameObject::FindObjectOfType<TimeNWeatherController>(true);
  // The player goes with the scene, and no exit is reported for a volume that is torn down: a
  // town loaded later (Continue from the menu) would otherwise start with the player "below"
  // and the neighbour patrolling the basement points until the next visit there.
  if (hw::Scene* s = gameObject->GetScene()) s->OnUnload([] { TimeNWeatherController::inBasement = false; });
}

void BasementTriggerController::OnTriggerEnter(hw::Collider* other) {
  if (!IsPlayer(other)) return;
  TimeNWeatherController::inBasement = true;
  EnterToBasement.Raise();
}

void BasementTriggerController::OnTriggerExit(hw::Collider* other) {
  if (!IsPlayer(other)) return;
  TimeNWeatherController::inBasement = false;
  ExitFromBasement.Raise();
}
