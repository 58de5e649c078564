/*
 * Turns each reported noise into one coroutine that broadcasts it and then drains the bar frame by
 * frame. A new noise stops the running fade first, so two never write to the bar at once. The
 * image is optional: without it the level still fades and the broadcast still goes out.
 */
#include "game/enemy/NoiseMeterController.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "engine/scene/Transform.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Image.h"
#include "game/enemy/NoiseController.h"
#include "game/player/M_FPSController.h"

HW_COMPONENT(NoiseMeterController) {
  t.Field("fadeOutSpeed", &NoiseMeterController::fadeOutSpeed)
      .Expose("noiseLevel", &NoiseMeterController::noiseLevel)
      .Expose("noiseCount", &NoiseMeterController::noiseCount)
      .Expose("lastNoiseTime", &NoiseMeterController::lastNoiseTime)
      .Expose("shownLevel", &NoiseMeterController::shownLevel);
}

void NoiseMeterController::OnCreate() {
  createdFrame = hw::Time::frameCount;
  hw::ClaimInstance(Instance, this);
}

void NoiseMeterController::OnStart() {
  noiseImage = GetComponent<hw::Image>();
  if (!noiseImage) noiseImage = GetComponentInChildren<hw::Image>(true);
  InitStartImageParams();
}

void NoiseMeterController::NoiseLevel(float level) {
  noiseLevel = level;
  ++noiseCount;
  lastNoiseTime = hw::Time::time;
  // A new noise restarts the meter at its own level, even a lower one.
  StopTask(showNoise);
  showNoise = StartTask(ShowNoiseLevelCor(level), "ShowNoiseLevelCor");
}

glm::vec3 NoiseMeterController::IndicatorColor(float level) {
  // Red rises over the lower half and green falls over the upper: 0.25 gives (0.5, 1, 0), 0.5
  // gives (1, 1, 0) and 0.75 gives (1, 0.5, 0).
  if (level < 0.5f) return {2.0f * level, 1.0f, 0.0f};
  return {1.0f, 1.0f - (level - 0.5f) * 2.0f, 0.0f};
}

void NoiseMeterController::ChangeNoiseMeterIndicator(float level) {
  shownLevel = level;
  if (!noiseImage) return;
  const glm::vec3 c = IndicatorColor(level);
  // Only the hue changes; the image keeps its own alpha.
  noiseImage->color = {c.r, c.g, c.b, noiseImage->color.a};
  noiseImage->transform->SetLocalScale({1.0f, level, 1.0f});
}

void NoiseMeterController::InitStartImageParams() {
  shownLevel = 0.0f;
  if (!noiseImage) return;
  noiseImage->transform->SetLocalScale({1.0f, 0.0f, 1.0f});
  noiseImage->color = {0.0f, 1.0f, 0.0f, noiseImage->color.a};
}

hw::Task NoiseMeterController::ShowNoiseLevelCor(float level) {
  // The limit applies to what is shown and broadcast: a level of 1.5 acts as 1.
  level = std::clamp(level, 0.0f, 1.0f);
  shownLevel = level;
  if (noiseImage) noiseImage->transform->SetLocalScale({1.0f, level, 1.0f});
  // Holds back only the broadcast, not the bar. A meter created in frame 500 first broadcasts in
  // frame 621.
  if (hw::Time::frameCount > createdFrame + kQuietFrames && NoiseController::Instance && M_FPSController::Instance &&
      M_FPSController::Instance->playerTransform)
    NoiseController::Instance->NoiseInfo(NoiseInfo(M_FPSController::Instance->playerTransform->Position(), level));
  ChangeNoiseMeterIndicator(level);
  for (;;) {
    if (level <= 0.0f) {
      InitStartImageParams();
      co_return;
    }
    // Scaling by deltaTime makes the fade independent of frame rate: at speed 1 a level of 0.6
    // drains in about 0.6 seconds. The clamp stops it at exactly 0, which ends the loop on the
    // next pass.
    level = std::clamp(level - fadeOutSpeed * hw::Time::deltaTime, 0.0f, 1.0f);
    ChangeNoiseMeterIndicator(level);
    co_await hw::NextFrame();
  }
}
