#pragma once
// The basement's fuel generator. A tap switches it on (with fuel in the tank) and off; while
// it runs it burns fuel, hums on its own source and unlocks the sliding doors it powers. The
// player refuels it by holding the use button with the fuel canister in hand (the canister is
// not used up); the HUD's charge ring shows the tank. The tank survives a restart
// ("GeneratorFuel"); whether it runs does not.
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/scene/Curve.h"
#include "game/player/I_UsedObject.h"

namespace hw {
class AudioSource;
}
class SlidingDoors;

class GeneratorController : public hw::Component, public I_UsedObject {
 public:
  float fuel = 0.0f;
  float maxFuelLimit = 10.0f;
  SlidingDoors* controlledObj = nullptr;  // the first sliding doors of the scene
  bool worked = false;                    // running
  float fuel_consumption = 0.1f;          // per second of scaled time
  hw::AudioClipRef workSound, refuelSound;
  hw::Gradient circleColor;               // the charge ring's colour by tank fraction

  // The item in hand used on it: refuelling starts (with the canister).
  void UsedProcess() override;
  // The interact tap: on or off.
  void UsedProcessFromInteract() override;
  void UseGrabUp() override { RefuelStop(); }
  void RefuelStop();
  void Stop();

  bool Refuelling() const { return usedProcessCor.Running(); }
  const hw::AudioSource* Source() const { return audioSource; }

  void OnCreate() override;
  void OnStart() override;

 private:
  hw::Task WorkCor();
  hw::Task RefuelCor();
  void StoreFuel();
  void EndRefuel();  // the shared pouring sound off, the ring empty and white

  std::string invObjName = "FuelCanister";
  hw::TaskHandle workCor, usedProcessCor;
  hw::AudioSource* audioSource = nullptr;
};
