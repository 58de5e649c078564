/*
 * Accumulates a held turn and triggers the boiler's burst when the limit is reached. InteractStart
 * starts a task that advances the angle once a frame, and StopUsedProcess is the common end of a
 * hold, whatever ended it. It clears the sound and progress display, then starts the burst if the
 * angle is full. The angle is kept between holds, so a later hold continues where the last one
 * stopped.
 */
#include "game/devices/ValveController.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/storage/Settings.h"
#include "engine/tasks/Time.h"
#include "game/atmosphere/AudioController.h"
#include "game/devices/BoilerHelper.h"
#include "game/devices/HoldProgress.h"
#include "game/enemy/NoiseController.h"
#include "game/enemy/NoiseMeterController.h"
#include "game/player/PlayerRaycaster.h"

struct ValveFields {
  static void Describe(hw::TypeBuilder<ValveController>& t) {
    using V = ValveController;
    t.Field("angle", &V::angle)
        .Field("rotSpeed", &V::rotSpeed)
        .Field("valveTransform", &V::valveTransform)
        .Field("squeakSound", &V::squeakSound)
        .Expose("used", &V::used)
        .Expose("boilerDestroyed", &V::boilerDestroyed)
        .Method("InteractStart", &V::InteractStart)
        .Method("InteractStop", &V::InteractStop);
  }
};

HW_COMPONENT(ValveController) { ValveFields::Describe(t); }

void ValveController::OnCreate() {
  if (!valveTransform) valveTransform = transform;
  // Taken before any turning, because each step sets the roll to this start plus the total angle.
  startAngles_ = valveTransform->LocalEulerAngles();
  boilerHelper = hw::GameObject::FindObjectOfType<BoilerHelper>(true);
  boilerDestroyed = hw::Settings::GetInt("boilerDestroyed", 0) == 1;
  if (boilerDestroyed) {
    if (boilerHelper) boilerHelper->gameObject->SetActive(false);
    return;  // a valve whose boiler is gone hears nothing
  }
  SubscribeWhileEnabled(PlayerRaycaster::resetToDefault, &ValveController::StopUsedProcess);
}

void ValveController::InteractStart() {
  // Refuses a full valve, a second start during a hold, and a valve whose boiler has burst or is
  // about to.
  if (angle >= kMaxAngle || used || boilerDestroyed) return;
  used = true;
  usedProcessCor = StartTask(UsedProcessCor(), "UsedProcessCor");
}

hw::Task ValveController::UsedProcessCor() {
  for (;;) {
    // Tested before the step, so the last step may pass 720 slightly. At 90 degrees a second and
    // 0.02 seconds a frame, each step adds 1.8 degrees and 720 takes 400 frames, or 8 seconds.
    if (angle >= kMaxAngle) {
      StopUsedProcess();
      co_return;
    }
    float step = rotSpeed * hw::Time::deltaTime;
    angle += step;
    valveTransform->SetLocalEulerAngles({startAngles_.x, startAngles_.y, startAngles_.z + angle});
    // Progress covers all holds: at 360 degrees it shows 0.5, even when a new hold has just begun.
    hold_progress::Show(angle / kMaxAngle);
    if (squeakSound && AudioController::Instance) AudioController::Instance->Play2DSoundLoopStart(squeakSound);
    if (NoiseMeterController::Instance) NoiseMeterController::Instance->NoiseLevel(kNoiseLevel);
    co_await hw::NextFrame();
  }
}

// Every stop of the hold: the release, the player looking away, the last turn. A valve that is
// not turning has nothing to stop (the player may be working another device).
void ValveController::StopUsedProcess() {
  if (!used) return;
  used = false;
  StopTask(usedProcessCor);
  if (AudioController::Instance) AudioController::Instance->Stop2DSound();
  hold_progress::Clear();
  // Checked on any stop, so letting go right after the last step still sets the boiler off.
  if (angle >= kMaxAngle && !boilerDestroyed) StartTask(ExplosionCor(), "ExplosionCor");
}

hw::Task ValveController::ExplosionCor() {
  if (boilerDestroyed) co_return;
  // Marked at once, so only one burst ever runs.
  boilerDestroyed = true;
  if (boilerHelper) boilerHelper->frameCount = 60;
  co_await hw::Seconds(kExplosionDelay);
  if (boilerHelper) boilerHelper->Explosion();
  // Written after the delay, together with the burst, while the member flag above already blocks
  // further holds during the wait.
  hw::Settings::SetInt("boilerDestroyed", 1);
  if (NoiseController::Instance) NoiseController::Instance->NoiseInfo(::NoiseInfo(transform->Position(), 1.0f));
  // The boiler stays active for its fade time and is switched off after it; without a boiler the
  // wait is zero.
  float fade = boilerHelper ? boilerHelper->FadeTime() : 0.0f;
  co_await hw::Seconds(fade);
  if (boilerHelper) boilerHelper->gameObject->SetActive(false);
}
