#include "game/enemy/NoiseMeterController.h"

#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "engine/tasks/Time.h"

HW_COMPONENT(NoiseMeterController) {
  t.Expose("noiseLevel", &NoiseMeterController::noiseLevel)
      .Expose("noiseCount", &NoiseMeterController::noiseCount)
      .Expose("lastNoiseTime", &NoiseMeterController::lastNoiseTime);
}

void NoiseMeterController::OnCreate() { hw::ClaimInstance(Instance, this); }

void NoiseMeterController::NoiseLevel(float level) {
  noiseLevel = level;
  ++noiseCount;
  lastNoiseTime = hw::Time::time;
}
