#pragma once
// Scene-wide lighting state: ambient light and distance fog (the night uses it).
//
// Ambient light is either one flat colour, or three colours blended by which way a surface
// faces (sky above, equator at the horizon, ground below) - the time of day tints the latter.
#include <glm/glm.hpp>

namespace hw {

enum class AmbientMode { Flat, Trilight };
enum class FogMode { Linear, Exponential, ExponentialSquared };

struct RenderSettings {
  static inline AmbientMode ambientMode = AmbientMode::Flat;
  static inline glm::vec3 ambientColor{0.25f, 0.25f, 0.28f};  // Flat
  static inline glm::vec3 ambientSkyColor{0.35f, 0.38f, 0.45f};  // Trilight
  static inline glm::vec3 ambientEquatorColor{0.25f, 0.25f, 0.28f};
  static inline glm::vec3 ambientGroundColor{0.12f, 0.11f, 0.1f};
  static inline float ambientIntensity = 1.0f;

  static inline bool fogEnabled = false;
  static inline FogMode fogMode = FogMode::Linear;
  static inline glm::vec3 fogColor{0.5f, 0.55f, 0.6f};
  static inline float fogDensity = 0.02f;  // the exponential modes
  static inline float fogStart = 20.0f;    // the linear mode
  static inline float fogEnd = 120.0f;

  static void Reset() {
    ambientMode = AmbientMode::Flat;
    ambientColor = {0.25f, 0.25f, 0.28f};
    ambientSkyColor = {0.35f, 0.38f, 0.45f};
    ambientEquatorColor = {0.25f, 0.25f, 0.28f};
    ambientGroundColor = {0.12f, 0.11f, 0.1f};
    ambientIntensity = 1.0f;
    fogEnabled = false;
    fogMode = FogMode::Linear;
    fogColor = {0.5f, 0.55f, 0.6f};
    fogDensity = 0.02f;
    fogStart = 20.0f;
    fogEnd = 120.0f;
  }
};

}  // namespace hw
