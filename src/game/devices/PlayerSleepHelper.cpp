/*
 * Plays a sleep as two chained tasks: SleepCor closes the eyes and calls WakeUp, which moves the
 * clock and starts WakeUpCor to open the eyes, clear the flags and save. The sleep flag spans the
 * whole sequence and blocks further taps. The ready flag is mirrored in the settings store but
 * does not decide whether a tap is accepted.
 */
#include "game/devices/PlayerSleepHelper.h"

#include "engine/scene/Registry.h"
#include "engine/storage/Settings.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/player/M_UIElementsController.h"
#include "game/story/SaveController.h"

HW_COMPONENT(PlayerSleepHelper) {
  t.ExposeGetter("sleep", [](const PlayerSleepHelper& s) { return s.Asleep(); })
      .ExposeGetter("wakeUpWorked", [](const PlayerSleepHelper& s) { return s.WakeUpWorked(); })
      .ExposeGetter("readyForSleep", [](const PlayerSleepHelper& s) { return s.ReadyForSleep(); })
      .Method("UsedProcessFromInteract", &PlayerSleepHelper::UsedProcessFromInteract)
      .Method("WakeUp", &PlayerSleepHelper::WakeUp)
      .Method("ReadySetUpTrue", &PlayerSleepHelper::ReadySetUpTrue);
}

namespace {
bool EyesPlaying() {
  const M_UIElementsController* hud = M_UIElementsController::Instance;
  return hud && hud->EyesPlaying();
}

void Save() {
  if (SaveController* save = SaveController::Instance) save->Save();
}
}  // namespace

void PlayerSleepHelper::StoreReady(bool ready) { hw::Settings::SetInt(kReadyKey, ready ? 1 : 0); }

void PlayerSleepHelper::OnStart() {
  // A missing key counts as ready and is written back at once; a stored 0 keeps the bed not ready
  // until the next day start.
  readyForSleep = !hw::Settings::HasKey(kReadyKey) || hw::Settings::GetInt(kReadyKey, 1) == 1;
  StoreReady(readyForSleep);
}

void PlayerSleepHelper::OnCreate() { SubscribeWhileEnabled(TimeNWeatherController::dayStart, &PlayerSleepHelper::ReadySetUpTrue); }

void PlayerSleepHelper::ReadySetUpTrue() {
  readyForSleep = true;
  StoreReady(true);
}

void PlayerSleepHelper::UsedProcessFromInteract() {
  if (sleep) return;
  // The last sleep's safety net is still counting its 3 s: left running, it would find this
  // sleep's eyes closing and move the clock a second time.
  StopTask(sleepCor_);
  sleepCor_ = StartTask(SleepCor(), "SleepCor");
}

hw::Task PlayerSleepHelper::SleepCor() {
  sleep = true;
  if (M_UIElementsController* hud = M_UIElementsController::Instance) hud->EyesClose("Eyes_Close");
  while (EyesPlaying()) co_await hw::NextFrame();
  WakeUp();
  co_await hw::Seconds(3.0);
  // A safety net: in normal play the waking sequence has run or is running by now.
  if (!wakeUpWorked && sleep) wakeUpCor_ = StartTask(WakeUpCor(false), "WakeUpCor");
}

void PlayerSleepHelper::WakeUp() {
  TimeNWeatherController::AdvanceHours(kSleepHours);
  // A call during a running wake still moves the clock, but saves instead of starting a second eye
  // opening.
  if (wakeUpWorked)
    Save();
  else
    wakeUpCor_ = StartTask(WakeUpCor(true), "WakeUpCor");
}

hw::Task PlayerSleepHelper::WakeUpCor(bool fromWakeUP) {
  wakeUpWorked = true;
  // WakeUp has already moved the clock when it passes true: 22:00 becomes 6:00, and a second jump
  // here would make it 14:00.
  if (!fromWakeUP && readyForSleep) {
    TimeNWeatherController::AdvanceHours(kSleepHours);
    readyForSleep = false;
    StoreReady(false);
  }
  if (M_UIElementsController* hud = M_UIElementsController::Instance) hud->EyesOpen("Eyes_Open");
  while (EyesPlaying()) co_await hw::NextFrame();
  // Both flags fall before the save, and from here the bed takes a new tap.
  wakeUpWorked = false;
  sleep = false;
  Save();
}
