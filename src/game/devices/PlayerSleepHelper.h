#pragma once
// The player's bed: a tap of the interact button at it closes the eyes, moves the clock 8 hours
// on, opens the eyes and saves the game; every sleep does. "ReadyForSleep" in the settings
// store keeps the bed's ready flag, which only the waking fallback (a wake that never came,
// 3 s after the jump) spends and every day start restores.
#include "engine/scene/Component.h"
#include "engine/tasks/Task.h"
#include "game/player/I_UsedObject.h"

class PlayerSleepHelper : public hw::Component, public I_UsedObject {
 public:
  static constexpr float kSleepHours = 8.0f;
  static constexpr const char* kReadyKey = "ReadyForSleep";

  void UsedProcess() override {}
  // The interact tap: starts the sleep sequence (ignored while one runs, so a second tap
  // with closed eyes does not jump the clock twice).
  void UsedProcessFromInteract() override;
  // The clock jumps 8 hours; then the eyes open and the game is saved.
  void WakeUp();
  // Day start: the bed is ready again.
  void ReadySetUpTrue();

  bool Asleep() const { return sleep; }
  bool WakeUpWorked() const { return wakeUpWorked; }
  bool ReadyForSleep() const { return readyForSleep; }

  void OnCreate() override;
  void OnStart() override;

 private:
  hw::Task SleepCor();
  hw::Task WakeUpCor(bool fromWakeUP);
  static void StoreReady(bool ready);

  bool wakeUpWorked = false;
  bool sleep = false;
  bool readyForSleep = true;
  hw::TaskHandle sleepCor_;
  hw::TaskHandle wakeUpCor_;
};
