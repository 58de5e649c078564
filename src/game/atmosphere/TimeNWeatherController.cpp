/*
 * Turns the sky's float hour into everything else that depends on the time. In each late update
 * ReadClock splits it into hours and mins; ShowTime, DaySwitch and CopyToSave work from those,
 * while SetAmbient samples its colours at the unrounded hour. Time is changed on the sky, by
 * AdvanceHours and TimeLoadCor; a value written to hours or mins lasts only until the next read. A
 * basement change runs ChangeColorCor, which takes the ambient colours over from SetAmbient while
 * inOutBasementInProcess is set.
 */
#include "game/atmosphere/TimeNWeatherController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/sky/SkyController.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Text.h"
#include "game/player/M_UIElementsController.h"
#include "game/story/GlobalSettings.h"
#include "game/story/SaveController.h"

HW_COMPONENT(TimeNWeatherController) {
  t.Field("speedOfColorChange", &TimeNWeatherController::speedOfColorChange)
      .Field("inBasementEquatorColor", &TimeNWeatherController::inBasementEquatorColor)
      .Field("inBasementGroundColor", &TimeNWeatherController::inBasementGroundColor)
      .Field("equatorColor", &TimeNWeatherController::equatorColor)
      .Field("groundColor", &TimeNWeatherController::groundColor)
      .Expose("hours", &TimeNWeatherController::hours)
      .Expose("mins", &TimeNWeatherController::mins)
      .ExposeGetter("timeText", [](const TimeNWeatherController& c) { return std::string(c.timeText.data()); })
      .Method("StartChangeColor", &TimeNWeatherController::StartChangeColor);
  // The scene's ambient colours as the clock left them, for scripted play.
  hw::Registry::Get().AddQuery({"ambient.equator", [] { return hw::FieldCodec<glm::vec3>::Read(hw::RenderSettings::ambientEquatorColor); }});
  hw::Registry::Get().AddQuery({"ambient.ground", [] { return hw::FieldCodec<glm::vec3>::Read(hw::RenderSettings::ambientGroundColor); }});
  hw::RegisterStatic("TimeNWeatherController.day", &TimeNWeatherController::day);
  hw::RegisterEvent("TimeNWeatherController.dayStart", &TimeNWeatherController::dayStart);
  hw::RegisterEvent("TimeNWeatherController.nightStart", &TimeNWeatherController::nightStart);
  // The sky's hour as a float, for scripted play ("clock.hour").
  hw::Registry::Get().AddQuery({"clock.hour", [] { return hw::StateValue::Number(TimeNWeatherController::Hour()); }});
}

namespace {

hw::SkyController* FindSky(hw::Scene* scene) {
  if (!scene) return nullptr;
  for (auto& obj : scene->Objects())
    if (auto* s = obj->GetComponent<hw::SkyController>()) return s;
  return nullptr;
}

hw::Gradient Flat(glm::vec3 c) {
  hw::Gradient g;
  g.colorKeys = {{0.0f, c}, {1.0f, c}};
  return g;
}

// The clamp keeps a long frame from overshooting: at rate 1 a frame of 1.5 seconds gives k = 1.5,
// which lands on the target instead of beyond it.
glm::vec3 Blend(const glm::vec3& from, const glm::vec3& to, float k) { return from + (to - from) * std::clamp(k, 0.0f, 1.0f); }

}  // namespace

TimeNWeatherController::TimeNWeatherController()
    : equatorColor(Flat({0.42f, 0.42f, 0.4f})), groundColor(Flat({0.2f, 0.18f, 0.14f})) {}

// ---- the clock rules ---------------------------------------------------------------------

int TimeNWeatherController::MinuteOf(float hour) {
  // For 7.5 the fraction 0.5 gives minute 30. A negative hour leaves a negative fraction, which
  // the final clamp turns into 0.
  const float frac = hour - std::trunc(hour);
  const float m = frac * 100.0f * 60.0f / 100.0f;
  if (!std::isfinite(m)) return 0;
  return std::clamp(int(m), 0, 59);
}

void TimeNWeatherController::FormatTime(int h, int m, std::array<char, 6>& out) {
  // Both numbers are held to two digits because out has room for exactly five characters and the
  // terminator; 7 and 5 give 07:05.
  h = std::clamp(h, 0, 99);
  m = std::clamp(m, 0, 99);
  out = {char('0' + h / 10), char('0' + h % 10), ':', char('0' + m / 10), char('0' + m % 10), '\0'};
}

void TimeNWeatherController::SetMins(float value) { mins = MinuteOf(value); }

void TimeNWeatherController::AdvanceHours(float h) {
  hw::SkyController* sky = skyController;
  if (!sky) return;
  float next = sky->hour + h;
  // 22.5 plus 3 gives 25.5 and so 1.5, while exactly 24 stays 24. One day at most is taken off,
  // which covers steps of up to 24 hours.
  if (next > 24.0f) next -= 24.0f;
  sky->SetHour(next);
}

float TimeNWeatherController::Hour() {
  const hw::SkyController* sky = skyController;
  return sky ? sky->hour : -1.0f;
}

float TimeNWeatherController::SavedHour(const SaveData& record) {
  int h = record.hours, m = record.mins;
  // 24:00 is accepted, since the sky's hour can be exactly 24, but 24:10 is not; it becomes 24:00,
  // and so does 25 h 70 min.
  const bool bad = h < 0 || h > 24 || m < 0 || m > 59 || (h == 24 && m > 0);
  if (bad) {
    h = std::clamp(h, 0, 24);
    m = h == 24 ? 0 : std::clamp(m, 0, 59);
    std::array<char, 6> shown{};
    FormatTime(h, m, shown);
    hw::LogWarning("save.dat holds the time " + std::to_string(record.hours) + " h " + std::to_string(record.mins) +
                   " min, out of range; the clock starts at " + shown.data());
  }
  return float(h) + float(m) / 60.0f;
}

// ---- lifecycle -----------------------------------------------------------------------------

void TimeNWeatherController::OnCreate() {
  // The sky goes with its scene (a Static) or with this clock, whichever is first.
  AddDestroyHook([] { skyController = nullptr; });
}

void TimeNWeatherController::OnStart() {
  skyController = FindSky(gameObject->GetScene());
  if (!GlobalSettings::GetNewGame()) StartTask(TimeLoadCor(), "TimeLoadCor");
  ReadClock();
}

hw::Task TimeNWeatherController::TimeLoadCor() {
  // One frame on, so the sky has set up its own clock first.
  co_await hw::NextFrame();
  SaveController* save = SaveController::Instance;
  hw::SkyController* sky = skyController;
  if (!save || !sky) co_return;
  // The record as the file said it: the per-frame copy below has written over saveData since.
  // A record nobody has read yet has no player rotation at all; then the file is read here.
  const SaveData* d = &save->loadedData;
  // A real rotation is a unit quaternion, so its four parts are never all zero; that marks a
  // record not yet read. A failed Load leaves the sky at its own hour.
  const bool neverLoaded = d->playerRotation_X == 0.0f && d->playerRotation_Y == 0.0f &&
                           d->playerRotation_Z == 0.0f && d->playerRotation_W == 0.0f;
  if (neverLoaded && !save->Load()) co_return;
  sky->SetHour(SavedHour(save->loadedData));
  ReadClock();
}

void TimeNWeatherController::OnLateUpdate() {
  if (!skyController) return;
  // Has to run first: the steps below use hours and mins, and would otherwise show, switch and
  // save last frame's time.
  ReadClock();
  ShowTime();
  SetAmbient();
  DaySwitch();
  CopyToSave();
}

// ---- per frame -----------------------------------------------------------------------------

void TimeNWeatherController::ReadClock() {
  const hw::SkyController* sky = skyController;
  if (!sky) return;
  const float hour = sky->hour;
  mins = MinuteOf(hour);
  // Truncated, so 19.99 is still hour 19, and 24.0 gives 24, which counts as night. NaN and
  // infinity must not reach the cast, where the result is undefined.
  hours = std::isfinite(hour) ? int(hour) : 0;
}

void TimeNWeatherController::ShowTime() {
  // The text changes once a game minute; the HUD's text is written only then.
  if (!hudText_) {
    M_UIElementsController* hud = M_UIElementsController::Instance;
    hudText_ = hud ? hud->timeText : nullptr;
    // No clock hour equals -1, so the text is written as soon as a HUD turns up, even if the
    // minute has not changed.
    shownHours_ = -1;
  }
  if (hours == shownHours_ && mins == shownMins_) return;
  FormatTime(hours, mins, timeText);
  shownHours_ = hours;
  shownMins_ = mins;
  if (hudText_) hudText_->SetText(timeText.data());
}

glm::vec3 TimeNWeatherController::TargetEquator() const {
  if (inBasement) return glm::vec3(inBasementEquatorColor);
  // Hour 18 samples at 0.75. Without a sky Hour returns -1, which is clamped to the start of the
  // gradient.
  return glm::vec3(equatorColor.Evaluate(std::clamp(Hour() / 24.0f, 0.0f, 1.0f)));
}

glm::vec3 TimeNWeatherController::TargetGround() const {
  if (inBasement) return glm::vec3(inBasementGroundColor);
  return glm::vec3(groundColor.Evaluate(std::clamp(Hour() / 24.0f, 0.0f, 1.0f)));
}

void TimeNWeatherController::SetAmbient() {
  if (inOutBasementInProcess) return;  // the blend has the colours
  hw::RenderSettings::ambientEquatorColor = TargetEquator();
  hw::RenderSettings::ambientGroundColor = TargetGround();
}

void TimeNWeatherController::DaySwitch() {
  if (IsDayHour(hours)) {
    if (day) return;
    // Set before the event is raised, so that handlers reading day already see the new value.
    day = true;
    dayStart.Raise();
  } else {
    if (!day) return;
    day = false;
    nightStart.Raise();
  }
}

void TimeNWeatherController::CopyToSave() {
  SaveController* save = SaveController::Instance;
  if (!save) return;
  save->saveData.hours = hours;
  save->saveData.mins = mins;
}

// ---- the basement's light ------------------------------------------------------------------

void TimeNWeatherController::StartChangeColor() {
  // Only one blend may run: two would both write the colours, and the first to finish would clear
  // inOutBasementInProcess under the other.
  StopTask("ChangeColorCor");
  StartTask(ChangeColorCor(), "ChangeColorCor");
}

hw::Task TimeNWeatherController::ChangeColorCor() {
  inOutBasementInProcess = true;
  const double t0 = hw::Time::time;
  while (hw::Time::time < t0 + double(speedOfColorChange)) {
    // k is a share of the distance still left, so the colour nears the target without quite
    // reaching it: at rate 1 and 60 frames a second about 63% is covered in the one second.
    // SetAmbient sets the exact colour afterwards.
    const float k = hw::Time::deltaTime * speedOfColorChange;
    hw::RenderSettings::ambientEquatorColor = Blend(hw::RenderSettings::ambientEquatorColor, TargetEquator(), k);
    hw::RenderSettings::ambientGroundColor = Blend(hw::RenderSettings::ambientGroundColor, TargetGround(), k);
    co_await hw::NextFrame();
  }
  inOutBasementInProcess = false;
}
