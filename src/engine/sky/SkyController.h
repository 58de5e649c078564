#pragma once
// The time of day: an hour 0..24 that advances at an authored pace from an authored start
// hour and can be set, and everything the hour lights and sounds:
//   - the sky dome (render/SkyDome): gradient colours over the day, the sun and moon discs,
//     the stars by night;
//   - one directional light turned along the sun's path by day and along the moon's by
//     night, tinted and dimmed with them, so its shadows follow the hour;
//   - the scene's ambient sky colour, from a gradient over the day (the equator and ground
//     colours are left to whoever tints them);
//   - the ambience sources (AmbienceSource) faded in and out over their hours, and the lights
//     switched by the hour (LightSchedule).
// One per scene. The hour advances in scaled time, so a paused world stands still and a
// fixed frame time gives the same sky every run.
#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Curve.h"

namespace hw {

class Light;

class SkyController : public Component {
 public:
  SkyController();

  // ---- the clock
  float startHour = 12.0f;    // 0..24: the hour the scene starts at
  float dayLength = 0.0f;  // seconds of scaled time for 24 hours; 0 (the default) stops the clock
  float hour = 12.0f;         // 0..24, now (24 is allowed: it is midnight until it advances)

  // ---- the sun and the moon
  // The sun rises at sunriseHour, stands highest halfway to sunsetHour and sets then; the
  // moon crosses the sky the other way round through the night.
  float sunriseHour = 6.0f;
  float sunsetHour = 20.0f;
  Light* sun = nullptr;           // a directional light: the sun by day, the moon by night
  float sunAzimuth = 90.0f;       // degrees about +Y from +Z to where the sun rises
  float noonElevation = 60.0f;    // degrees above the horizon at noon (the moon at midnight)
  Gradient sunColor;              // the light's colour by day, over the day (hour / 24)
  float sunIntensity = 1.1f;      // at full day
  glm::vec4 moonColor{0.55f, 0.62f, 0.85f, 1.0f};
  float moonIntensity = 0.15f;    // at full night
  bool shadows = true;            // the light casts the sun's shadows (the moon's too)

  // ---- the dome and the ambient light
  Gradient zenithColor;           // the sky overhead, over the day
  Gradient horizonColor;          // the sky at the horizon, over the day
  glm::vec4 groundColor{0.12f, 0.12f, 0.12f, 1.0f};  // below the horizon
  Gradient ambientSkyColor;       // the scene's ambient sky colour, over the day
  float starsBrightness = 1.0f;   // 0..1 on a full night

  // Sets the hour, clamped to 0..24, and shows it at once.
  void SetHour(float h);
  float Hour() const { return hour; }

  // From the viewer towards the sun at an hour (its path as authored here).
  glm::vec3 SunDirection(float h) const;
  // Towards the moon (below the horizon by day).
  glm::vec3 MoonDirection(float h) const;
  // How much of the day's light there is: 0 with the sun below the horizon, 1 once it is
  // well above it.
  float Daylight(float h) const;
  // The same weights for the moon.
  float Moonlight(float h) const;

  // Puts the hour's look on the sky, the light, the ambient colour, the ambience and the
  // lamps (each frame after the clock advanced; also when the hour is set).
  void Apply();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;
};

}  // namespace hw
