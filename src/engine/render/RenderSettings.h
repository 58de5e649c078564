#pragma once
// Scene-wide lighting state: ambient light and distance fog (the night uses it).
//
// Ambient light is either one flat colour, or three colours blended by which way a surface
// faces (sky above, equator at the horizon, ground below) - the time of day tints the latter.
#include <glm/glm.hpp>

#include "engine/scene/Static.h"

namespace hw {

enum class AmbientMode { Flat, Trilight };
enum class FogMode { Linear, Exponential, ExponentialSquared };

// Each is a Static: a scene that sets them (the game's SceneAmbient) gets them back to these
// values when it unloads, and the next scene starts from them.
struct RenderSettings {
  static inline Static<AmbientMode> ambientMode{AmbientMode::Flat};
  static inline Static<glm::vec3> ambientColor{glm::vec3{0.25f, 0.25f, 0.28f}};  // Flat
  static inline Static<glm::vec3> ambientSkyColor{glm::vec3{0.35f, 0.38f, 0.45f}};  // Trilight
  static inline Static<glm::vec3> ambientEquatorColor{glm::vec3{0.25f, 0.25f, 0.28f}};
  static inline Static<glm::vec3> ambientGroundColor{glm::vec3{0.12f, 0.11f, 0.1f}};
  static inline Static<float> ambientIntensity{1.0f};

  static inline Static<bool> fogEnabled{false};
  static inline Static<FogMode> fogMode{FogMode::Linear};
  static inline Static<glm::vec3> fogColor{glm::vec3{0.5f, 0.55f, 0.6f}};
  static inline Static<float> fogDensity{0.02f};  // the exponential modes
  static inline Static<float> fogStart{20.0f};    // the linear mode
  static inline Static<float> fogEnd{120.0f};

  // Only these back to their reset values (tests that draw without a scene change).
  static void Reset() {
    ambientMode.Reset();
    ambientColor.Reset();
    ambientSkyColor.Reset();
    ambientEquatorColor.Reset();
    ambientGroundColor.Reset();
    ambientIntensity.Reset();
    fogEnabled.Reset();
    fogMode.Reset();
    fogColor.Reset();
    fogDensity.Reset();
    fogStart.Reset();
    fogEnd.Reset();
  }
};

}  // namespace hw
