#include "game/atmosphere/BasementTriggerController.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "game/atmosphere/AudioController.h"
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
  // No exit is reported for a volume that is torn down; inBasement is a Static, so a town
  // loaded later (Continue from the menu) still starts with the player above ground.
}

void BasementTriggerController::OnTriggerEnter(hw::Collider* other) {
  if (!IsPlayer(other)) return;
  TimeNWeatherController::inBasement = true;
  EnterToBasement.Raise();
  AudioController* audio = AudioController::Instance;
  if (audio) audio->OffAmbienceVolume();
  if (timeNWeatherController) timeNWeatherController->StartChangeColor();
  if (audio) audio->PlayMusicSmoothChangeTrack(audio->darkTheme);
}

void BasementTriggerController::OnTriggerExit(hw::Collider* other) {
  if (!IsPlayer(other)) return;
  TimeNWeatherController::inBasement = false;
  ExitFromBasement.Raise();
  AudioController* audio = AudioController::Instance;
  if (audio) audio->OnAmbienceVolume();
  if (timeNWeatherController) timeNWeatherController->StartChangeColor();
  // At night the dark track stays.
  if (audio && TimeNWeatherController::day) audio->PlayMusicSmoothChangeTrack(audio->mainTheme);
}
