#include "game/atmosphere/BasementTriggerController.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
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
