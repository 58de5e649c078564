#pragma once
// The game clock. The hour itself belongs to the sky (SkyController, a float hour 0..24);
// TimeNWeatherController reads it every frame into whole hours and minutes.
//
// Day runs from 6:00 to 19:59. After every frame the clock decides which it is and tells the
// game when that changes (dayStart, nightStart). The HUD time text, the ambient colours and
// the save copy plug in here.
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "engine/tasks/Event.h"

// The sky's clock: the hour of the day, advanced by the day's own pace (none yet).
class SkyController : public hw::Component {
 public:
  float hour = 12.0f;  // 0..24, authored start hour
};

class TimeNWeatherController : public hw::Component {
 public:
  static inline hw::Static<SkyController*> skyController{nullptr};

  int hours = 0;
  int mins = 0;
  // The player is inside the basement zone (BasementTriggerController keeps it).
  static inline hw::Static<bool> inBasement{"TimeNWeatherController.inBasement", false};
  // It is day. False when the program starts and kept between scenes, so the first game
  // scene of a run raises dayStart on its first frame when it starts by day, and nothing by
  // night. Whole-run state, so a plain static.
  static inline bool day = false;
  static inline hw::Event<> dayStart;
  static inline hw::Event<> nightStart;

  // Whether a whole hour is by day.
  static bool IsDayHour(int hour) { return hour >= 6 && hour <= 19; }

  // Moves the sky's hour forward: hour + h when that is at most 24, else wrapped past 24.
  static void AdvanceHours(float h);
  // The sky's hour, or -1 without a sky.
  static float Hour();

  void OnCreate() override;
  void OnStart() override;
  void OnLateUpdate() override;

 private:
  void ReadClock();
  // Sets day from hours, raising dayStart or nightStart when it changes.
  void DaySwitch();
};
