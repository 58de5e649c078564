#include "engine/sky/SkyController.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkyDome.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/sky/AmbienceSource.h"
#include "engine/sky/LightSchedule.h"
#include "engine/tasks/Time.h"

namespace hw {

HW_COMPONENT(SkyController) {
  t.Field("startHour", &SkyController::startHour)
      .Range(0, 24)
      .Field("dayLength", &SkyController::dayLength)
      .Range(0, 1e7)
      .Expose("hour", &SkyController::hour)
      .Field("sunriseHour", &SkyController::sunriseHour)
      .Range(0, 24)
      .Field("sunsetHour", &SkyController::sunsetHour)
      .Range(0, 24)
      .Field("sun", &SkyController::sun)
      .Field("sunAzimuth", &SkyController::sunAzimuth)
      .Field("noonElevation", &SkyController::noonElevation)
      .Range(1, 90)
      .Field("sunColor", &SkyController::sunColor)
      .Field("sunIntensity", &SkyController::sunIntensity)
      .Field("moonColor", &SkyController::moonColor)
      .Field("moonIntensity", &SkyController::moonIntensity)
      .Field("shadows", &SkyController::shadows)
      .Field("zenithColor", &SkyController::zenithColor)
      .Field("horizonColor", &SkyController::horizonColor)
      .Field("groundColor", &SkyController::groundColor)
      .Field("ambientSkyColor", &SkyController::ambientSkyColor)
      .Field("starsBrightness", &SkyController::starsBrightness)
      .ExposeGetter("daylight", [](const SkyController& s) { return s.Daylight(s.hour); });
}

namespace {

Gradient Flat(glm::vec3 c) {
  Gradient g;
  g.colorKeys = {{0.0f, c}, {1.0f, c}};
  return g;
}

float Smooth(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

SkyController::SkyController()
    : sunColor(Flat({1.0f, 0.95f, 0.85f})),
      zenithColor(Flat({0.25f, 0.45f, 0.8f})),
      horizonColor(Flat({0.7f, 0.8f, 0.9f})),
      ambientSkyColor(Flat({0.35f, 0.38f, 0.45f})) {}

namespace {
// Along an arc from the rising point (angle 0) over the top (a quarter turn) to the setting one.
glm::vec3 OnArc(float angle, float azimuthDeg, float topDeg) {
  const float az = glm::radians(azimuthDeg), el = glm::radians(topDeg);
  const glm::vec3 rise(std::sin(az), 0.0f, std::cos(az));
  const glm::vec3 side(-rise.z, 0.0f, rise.x);  // the top leans this way
  const glm::vec3 top = glm::vec3(0.0f, std::sin(el), 0.0f) + side * std::cos(el);
  return glm::normalize(rise * std::cos(angle) + top * std::sin(angle));
}
}  // namespace

glm::vec3 SkyController::MoonDirection(float h) const {
  const float rise = std::clamp(sunriseHour, 0.0f, 24.0f);
  const float set = std::clamp(sunsetHour, rise + 0.5f, rise + 23.5f);
  const float dayHours = set - rise;
  const float hh = std::fmod(std::fmod(h, 24.0f) + 24.0f, 24.0f);
  const float sinceRise = std::fmod(hh - rise + 24.0f, 24.0f);
  if (sinceRise <= dayHours) {
    // By day the moon is where the sun is not.
    return -OnArc(sinceRise / dayHours * glm::pi<float>(), sunAzimuth, noonElevation);
  }
  // By night it is opposite the sun all the same: up on the rising side as the sun sets,
  // over the top at midnight's middle, down on the setting side as the sun rises.
  const float f = (sinceRise - dayHours) / (24.0f - dayHours);
  return OnArc(f * glm::pi<float>(), sunAzimuth, noonElevation);
}

glm::vec3 SkyController::SunDirection(float h) const { return -MoonDirection(h); }

float SkyController::Daylight(float h) const { return Smooth(-0.03f, 0.15f, SunDirection(h).y); }
float SkyController::Moonlight(float h) const { return Smooth(-0.03f, 0.15f, MoonDirection(h).y); }

void SkyController::SetHour(float h) {
  hour = std::isfinite(h) ? std::clamp(h, 0.0f, 24.0f) : startHour;
  Apply();
}

void SkyController::OnCreate() {
  hour = std::clamp(startHour, 0.0f, 24.0f);
  Apply();
}

// The dome is drawn while the sky is enabled; its Statics go back when the scene unloads.
void SkyController::OnEnable() { SkyDome::enabled = true; }
void SkyController::OnDisable() { SkyDome::enabled = false; }

void SkyController::OnUpdate() {
  if (dayLength > 0.0f) {
    hour += Time::deltaTime * 24.0f / dayLength;
    if (hour >= 24.0f) hour = std::fmod(hour, 24.0f);
  }
  if (!std::isfinite(hour) || hour < 0.0f) hour = 0.0f;  // a script wrote nonsense
  Apply();
}

void SkyController::Apply() {
  const float t = std::clamp(hour / 24.0f, 0.0f, 1.0f);
  const glm::vec3 toMoon = MoonDirection(hour), toSun = -toMoon;
  const float dayW = Daylight(hour), nightW = Moonlight(hour);

  SkyDome::zenithColor = glm::vec3(zenithColor.Evaluate(t));
  SkyDome::horizonColor = glm::vec3(horizonColor.Evaluate(t));
  SkyDome::groundColor = glm::vec3(groundColor);
  SkyDome::sunDirection = toSun;
  SkyDome::moonDirection = toMoon;
  // The discs stay visible a little past the light they give, so the sun sets into the
  // horizon rather than vanishing above it.
  const float sunUp = Smooth(-0.06f, 0.0f, toSun.y), moonUp = Smooth(-0.06f, 0.0f, toMoon.y);
  SkyDome::sunColor = glm::vec3(sunColor.Evaluate(t)) * sunUp;
  SkyDome::moonColor = glm::vec3(moonColor) * moonUp * 0.9f;
  SkyDome::stars = std::clamp(starsBrightness, 0.0f, 1.0f) * Smooth(0.0f, 0.2f, toMoon.y);
  RenderSettings::ambientSkyColor = glm::vec3(ambientSkyColor.Evaluate(t));

  if (sun) {
    // By day the light shines from the sun, by night from the moon; at the turn it fades out.
    const bool byDay = dayW >= nightW;
    const glm::vec3 forward = byDay ? -toSun : -toMoon;
    const glm::vec3 up = std::abs(forward.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    sun->transform->LookAt(sun->transform->Position() + forward, up);
    sun->type = LightType::Directional;
    sun->shadows = shadows;
    if (byDay) {
      sun->color = glm::vec4(glm::vec3(sunColor.Evaluate(t)), 1.0f);
      sun->intensity = sunIntensity * dayW;
    } else {
      sun->color = glm::vec4(glm::vec3(moonColor), 1.0f);
      sun->intensity = moonIntensity * nightW;
    }
  }

  for (AmbienceSource* a : AmbienceSource::All()) a->ApplyHour(hour);
  for (LightSchedule* l : LightSchedule::All()) l->ApplyHour(hour);
}

}  // namespace hw
