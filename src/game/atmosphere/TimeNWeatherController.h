#pragma once
// The game clock. The hour itself belongs to the sky (SkyController, a float hour 0..24);
// TimeNWeatherController reads it every frame into whole hours and minutes.
//
// So far: the hour, its reading, and moving it on (waking up after a catch, sleeping). The
// HUD time text, the ambient colours, day and night and the save copy plug in here.
#include "engine/scene/Component.h"

// The sky's clock: the hour of the day, advanced by the day's own pace (none yet).
class SkyController : public hw::Component {
 public:
  float hour = 12.0f;  // 0..24, authored start hour
};

class TimeNWeatherController : public hw::Component {
 public:
  static inline SkyController* skyController = nullptr;

  int hours = 0;
  int mins = 0;

  // Moves the sky's hour forward: hour + h when that is at most 24, else wrapped past 24.
  static void AdvanceHours(float h);
  // The sky's hour, or -1 without a sky.
  static float Hour();

  void OnCreate() override;
  void OnStart() override;
  void OnLateUpdate() override;

 private:
  void ReadClock();
};
