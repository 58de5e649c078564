#pragma once
// The game clock. The hour itself belongs to the sky (the engine's hw::SkyController, a float
// hour 0..24 that advances by itself); TimeNWeatherController reads it after every frame into
// whole hours and minutes, shows them on the HUD ("07:05"), tints the ambient equator and
// ground colours from two gradients over the day (fixed colours in the basement, with a
// short blend on the way in and out), and copies the time into the save record.
//
// Day runs from 6:00 to 19:59. After every frame the clock decides which it is and tells the
// game when that changes (dayStart, nightStart). A continued game gets its saved time back
// one frame after the scene starts.
#include <array>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Curve.h"
#include "engine/scene/Static.h"
#include "engine/tasks/Event.h"
#include "engine/tasks/Task.h"

namespace hw {
class SkyController;
class Text;
}  // namespace hw
struct SaveData;

class TimeNWeatherController : public hw::Component {
 public:
  // The scene's sky, found before the first frame; cleared with its scene.
  static inline hw::Static<hw::SkyController*> skyController{nullptr};

  int hours = 0;  // whole hours of the sky's clock
  int mins = 0;   // 0..59
  // The player is inside the basement zone (BasementTriggerController keeps it).
  static inline hw::Static<bool> inBasement{"TimeNWeatherController.inBasement", false};
  // An ambient-colour blend into or out of the basement is running.
  static inline hw::Static<bool> inOutBasementInProcess{"TimeNWeatherController.inOutBasementInProcess", false};
  // Seconds a blend lasts, and its blend rate per second.
  float speedOfColorChange = 1.0f;
  glm::vec4 inBasementEquatorColor{0.05f, 0.05f, 0.06f, 1.0f};
  glm::vec4 inBasementGroundColor{0.03f, 0.03f, 0.03f, 1.0f};
  // Outside: sampled at hour / 24.
  hw::Gradient equatorColor;
  hw::Gradient groundColor;
  // It is day. False when the program starts and kept between scenes, so the first game
  // scene of a run raises dayStart on its first frame when it starts by day, and nothing by
  // night. Whole-run state, so a plain static.
  static inline bool day = false;
  static inline hw::Event<> dayStart;
  static inline hw::Event<> nightStart;
  // The HUD's clock text as last built: "HH:MM" and its terminator, no allocation per frame.
  std::array<char, 6> timeText{};

  TimeNWeatherController();

  // Whether a whole hour is by day.
  static bool IsDayHour(int hour) { return hour >= 6 && hour <= 19; }
  // The minute of a clock hour: the fraction × 100 × 60 / 100 in 32-bit float, truncated,
  // held to 0..59.
  static int MinuteOf(float hour);
  // "HH:MM" into out (two digits each; hours above 99 are shown as 99).
  static void FormatTime(int hours, int mins, std::array<char, 6>& out);

  // Sets mins from the fractional part of value by the minute rule.
  void SetMins(float value);
  // Starts an ambient-colour blend towards the colours for inBasement (restarting a running one).
  void StartChangeColor();

  // Moves the sky's hour forward: hour + h when that is at most 24, else wrapped past 24.
  static void AdvanceHours(float h);
  // The sky's hour, or -1 without a sky.
  static float Hour();
  // The saved time as a clock hour: out-of-range hours or minutes are clamped with one log
  // line, never used as they stand.
  static float SavedHour(const SaveData& record);

  void OnCreate() override;
  void OnStart() override;
  void OnLateUpdate() override;

 private:
  hw::Task TimeLoadCor();
  hw::Task ChangeColorCor();
  void ReadClock();
  void ShowTime();
  void SetAmbient();
  // Sets day from hours, raising dayStart or nightStart when it changes.
  void DaySwitch();
  void CopyToSave();
  glm::vec3 TargetEquator() const;
  glm::vec3 TargetGround() const;

  hw::Text* hudText_ = nullptr;
  int shownHours_ = -1, shownMins_ = -1;
};
