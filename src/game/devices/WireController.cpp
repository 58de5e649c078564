/*
 * Shows sparks and plays a crackle near an uncut wire until the right tool cuts it. OnStart
 * chooses the intact or cut look from the settings store; OnLateUpdate then follows the player's
 * distance and records in sparking_ whether there is anything to turn off. UsedProcess makes the
 * cut, which ends the distance check for good, and stores it under the object's name.
 */
#include "game/devices/WireController.h"

#include <glm/glm.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/storage/Settings.h"
#include "game/atmosphere/AudioController.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/devices/DeviceHints.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/M_Inventory.h"
#include "game/player/M_FPSController.h"

struct WireFields {
  static void Describe(hw::TypeBuilder<WireController>& t) {
    using W = WireController;
    t.Field("wire", &W::wire)
        .Field("wire_cuted", &W::wire_cuted)
        .Field("electricNoise", &W::electricNoise)
        .Field("particleSysObj", &W::particleSysObj)
        .Field("toolName", &W::toolName)
        .Expose("cuted", &W::cuted_)
        .Expose("sparking", &W::sparking_)
        .Method("UsedProcess", &W::UsedProcess)
        .Method("UsedProcessFromInteract", &W::UsedProcessFromInteract);
  }
};

HW_COMPONENT(WireController) { WireFields::Describe(t); }

namespace {
hw::GameObject* Child(hw::Transform* t, std::string_view name) {
  hw::Transform* c = t->FindDeep(name);
  return c ? c->gameObject : nullptr;
}
}  // namespace

void WireController::OnStart() {
  _transform = transform;
  // An authored reference wins; the search by name fills in what was left unset.
  if (!wire) wire = Child(transform, "Wire");
  if (!wire_cuted) wire_cuted = Child(transform, "Wire_Cuted");
  if (!particleSysObj) particleSysObj = Child(transform, "BombFuse2");
  // The key's presence alone means cut, whatever its value. Since the key is the object's name,
  // wires need distinct names, or cutting one would make the others start cut.
  cuted_ = hw::Settings::HasKey(gameObject->name);
  if (cuted_) {
    if (wire) wire->SetActive(false);
  } else if (wire_cuted) {
    wire_cuted->SetActive(false);
  }
  // Hidden in both cases; the distance check shows the sparks again when the player is near an
  // uncut wire.
  if (particleSysObj) particleSysObj->SetActive(false);
}

void WireController::OnLateUpdate() {
  if (cuted_) return;
  M_FPSController* player = M_FPSController::Instance;
  if (!TimeNWeatherController::inBasement || !player) {
    // Out of the basement the check sleeps; sparks left showing would crackle on for good.
    if (sparking_) HideSparks();
    return;
  }
  glm::vec3 d = player->transform->Position() - _transform->Position();
  // Squared lengths are compared, which saves a square root per frame. Exactly at the limit counts
  // as out of range.
  if (glm::dot(d, d) < kSparkDistance * kSparkDistance) {
    if (particleSysObj && !particleSysObj->ActiveSelf()) particleSysObj->SetActive(true);
    sparking_ = true;
    // Requested on each late update in range, not just on arrival.
    if (AudioController::Instance) AudioController::Instance->Play3DSoundLoopStart(electricNoise, _transform->Position());
  } else if (sparking_) {
    // The flag limits the clean-up to the moment of leaving, so a distant wire does not touch the
    // shared sound source each frame.
    HideSparks();
  }
}

// The sparks go, and the crackle with them when the shared source still plays it.
void WireController::HideSparks() {
  sparking_ = false;
  if (particleSysObj) particleSysObj->SetActive(false);
  AudioController* audio = AudioController::Instance;
  // Another device may have taken the shared source since; comparing clips avoids silencing its
  // sound.
  if (audio && audio->Source_3D && audio->Source_3D->clip == electricNoise) audio->Stop3DSound();
}

void WireController::UsedProcess() {
  InventoryItem* item = M_Inventory::currentInvItem;
  // The selected item is matched by its name. With the wrong tool, no tool or a wire already cut,
  // nothing changes.
  if (cuted_ || !item || item->name != toolName) return;
  // From here OnLateUpdate returns at once, so the sparks and sound turned off below are not
  // started again.
  cuted_ = true;
  if (wire) wire->SetActive(false);
  if (wire_cuted) wire_cuted->SetActive(true);
  sparking_ = false;
  if (particleSysObj) particleSysObj->SetActive(false);
  if (AudioController::Instance) AudioController::Instance->Stop3DSound();
  // Any value would do for the next start, which asks just whether the key exists.
  hw::Settings::SetString(gameObject->name, toolName);
}

// A plain interact doesn't cut the wire; it just calls the hint.
void WireController::UsedProcessFromInteract() { device_hints::SuitableItem(); }
