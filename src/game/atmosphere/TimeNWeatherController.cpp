#include "game/atmosphere/TimeNWeatherController.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"

HW_COMPONENT(SkyController) { t.Field("hour", &SkyController::hour); }

HW_COMPONENT(TimeNWeatherController) {
  t.Expose("hours", &TimeNWeatherController::hours).Expose("mins", &TimeNWeatherController::mins);
  hw::RegisterStatic("TimeNWeatherController.day", &TimeNWeatherController::day);
  // The sky's hour as a float, for scripted play ("clock.hour").
  hw::Registry::Get().AddQuery({"clock.hour", [] { return hw::StateValue::Number(TimeNWeatherController::Hour()); }});
}

namespace {
SkyController* FindSky(hw::Scene* scene) {
  if (!scene) return nullptr;
  for (auto& obj : scene->Objects())
    if (auto* s = obj->GetComponent<SkyController>()) return s;
  return nullptr;
}
}  // namespace

void TimeNWeatherController::AdvanceHours(float h) {
  if (!skyController) return;
  float next = skyController->hour + h;
  if (next > 24.0f) next -= 24.0f;
  skyController->hour = next;
}

float TimeNWeatherController::Hour() { return skyController ? skyController->hour : -1.0f; }

void TimeNWeatherController::OnCreate() {
  // The sky is found before any hour is read; it goes with its scene (a Static) or with
  // this clock.
  AddDestroyHook([] { skyController = nullptr; });
}

void TimeNWeatherController::OnStart() {
  skyController = FindSky(gameObject->GetScene());
  ReadClock();
}

void TimeNWeatherController::OnLateUpdate() {
  ReadClock();
  if (skyController) DaySwitch();
}

void TimeNWeatherController::DaySwitch() {
  if (IsDayHour(hours)) {
    if (day) return;
    day = true;
    dayStart.Raise();
  } else {
    if (!day) return;
    day = false;
    nightStart.Raise();
  }
}

void TimeNWeatherController::ReadClock() {
  if (!skyController) return;
  float hour = skyController->hour;
  hours = int(hour);
  float frac = hour - std::trunc(hour);
  mins = std::clamp(int(frac * 100.0f * 60.0f / 100.0f), 0, 59);
}
