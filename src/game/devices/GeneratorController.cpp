#include "game/devices/GeneratorController.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/storage/Settings.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Image.h"
#include "game/atmosphere/AudioController.h"
#include "game/devices/SlidingDoors.h"
#include "game/enemy/NoiseController.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/M_Inventory.h"
#include "game/player/M_UIElementsController.h"
#include "game/player/PlayerRaycaster.h"
#include "game/story/GlobalSettings.h"
#include "game/text/PopUpMassages.h"

HW_COMPONENT(GeneratorController) {
  t.Field("fuel", &GeneratorController::fuel)
      .Field("maxFuelLimit", &GeneratorController::maxFuelLimit)
      .Field("controlledObj", &GeneratorController::controlledObj)
      .Field("fuel_consumption", &GeneratorController::fuel_consumption)
      .Field("workSound", &GeneratorController::workSound)
      .Field("refuelSound", &GeneratorController::refuelSound)
      .Field("circleColor", &GeneratorController::circleColor)
      .Expose("worked", &GeneratorController::worked)
      .ExposeGetter("refuelling", [](const GeneratorController& g) { return g.Refuelling(); })
      .ExposeGetter("humming", [](const GeneratorController& g) {
        return g.Source() && g.Source()->Enabled() && g.Source()->loop && g.Source()->IsClipPlaying();
      })
      .Method("UsedProcess", &GeneratorController::UsedProcess)
      .Method("UsedProcessFromInteract", &GeneratorController::UsedProcessFromInteract)
      .Method("RefuelStop", &GeneratorController::RefuelStop)
      .Method("Stop", &GeneratorController::Stop);
}

namespace {

constexpr char kFuelKey[] = "GeneratorFuel";
constexpr float kStartNoise = 0.5f;

void ShowPopUp(const char* name, float seconds) {
  if (M_UIElementsController* hud = M_UIElementsController::Instance) hud->ShowPopUp(PopUpMassages::Find(name), seconds);
}

void SetRing(float fill, const glm::vec4& colour) {
  M_UIElementsController* hud = M_UIElementsController::Instance;
  if (!hud || !hud->circle) return;
  hud->circle->SetFillAmount(fill);
  hud->circle->color = colour;
}

}  // namespace

void GeneratorController::OnCreate() {
  // Looking away stops the refuelling where it got to.
  SubscribeWhileEnabled(PlayerRaycaster::resetToDefault, &GeneratorController::RefuelStop);
}

void GeneratorController::OnStart() {
  controlledObj = hw::GameObject::FindObjectOfType<SlidingDoors>();
  audioSource = GetComponent<hw::AudioSource>();
  if (audioSource) audioSource->SetEnabled(false);
  // A damaged store (not a number, or out of the tank) reads as what the tank can hold.
  float stored = hw::Settings::GetFloat(kFuelKey, 0.0f);
  fuel = std::isfinite(stored) ? std::clamp(stored, 0.0f, maxFuelLimit) : 0.0f;
}

void GeneratorController::StoreFuel() { hw::Settings::SetFloat(kFuelKey, fuel); }

// ---- on and off ---------------------------------------------------------------------------------

void GeneratorController::UsedProcessFromInteract() {
  if (fuel <= 0.0f) {
    ShowPopUp("NoFuel", 3.0f);
    return;
  }
  if (worked) {
    Stop();
    return;
  }
  workCor = StartTask(WorkCor(), "WorkCor");
}

hw::Task GeneratorController::WorkCor() {
  worked = true;
  if (controlledObj) controlledObj->ActivateObj();
  if (audioSource) {
    audioSource->SetEnabled(true);
    audioSource->clip = workSound;
    audioSource->loop = true;
    audioSource->SetVolume(GlobalSettings::SFXVolume());
    audioSource->Play();
  }
  if (NoiseController* noise = NoiseController::Instance) noise->NoiseInfo(::NoiseInfo(transform->Position(), kStartNoise));
  while (fuel > 0.0f) {
    fuel -= fuel_consumption * hw::Time::deltaTime;
    StoreFuel();
    co_await hw::NextFrame();
  }
  fuel = std::clamp(fuel, 0.0f, maxFuelLimit);
  StoreFuel();
  workCor = {};  // ending on its own: Stop has no task to stop
  Stop();
}

void GeneratorController::Stop() {
  StopTask(workCor);
  if (audioSource) {
    audioSource->Stop();
    audioSource->loop = false;
    audioSource->SetEnabled(false);
  }
  if (controlledObj) controlledObj->DeactivateObj();
  worked = false;
}

// ---- refuelling ---------------------------------------------------------------------------------

void GeneratorController::UsedProcess() {
  const InventoryItem* item = M_Inventory::currentInvItem;
  if (!item || item->name != invObjName) {
    ShowPopUp("WrongKey", 2.0f);
    return;
  }
  // A second use while pouring keeps the one pour going.
  if (usedProcessCor.Running()) return;
  usedProcessCor = StartTask(RefuelCor(), "UsedProcessCor");
}

hw::Task GeneratorController::RefuelCor() {
  while (true) {
    if (fuel >= maxFuelLimit) {
      usedProcessCor = {};
      EndRefuel();
      co_return;
    }
    fuel += 10.0f * fuel_consumption * hw::Time::deltaTime;
    // Full: the pour ends on this step. Waiting for the next one would never end while the
    // generator runs, as its burn takes the tank below full again in between.
    if (fuel >= maxFuelLimit) {
      fuel = maxFuelLimit;
      StoreFuel();
      usedProcessCor = {};
      EndRefuel();
      co_return;
    }
    StoreFuel();
    const float fraction = maxFuelLimit > 0.0f ? fuel / maxFuelLimit : 1.0f;
    SetRing(fraction, circleColor.Evaluate(fraction));
    if (refuelSound && AudioController::Instance) AudioController::Instance->Play2DSoundLoopStart(refuelSound);
    co_await hw::NextFrame();
  }
}

void GeneratorController::RefuelStop() {
  // Only a pour that ran touches the shared sound and the ring: looking away from the
  // generator must not silence or empty another device's.
  if (!usedProcessCor.Running()) return;
  StopTask(usedProcessCor);
  usedProcessCor = {};
  EndRefuel();
}

void GeneratorController::EndRefuel() {
  if (AudioController::Instance) AudioController::Instance->Stop2DSound();
  SetRing(0.0f, glm::vec4(1.0f));
}
