#pragma once
// What the sky pass draws behind a scene: a dome shaded from the horizon up to the zenith
// (and down to the ground colour below it), a sun disc with its glow, a moon disc and stars.
//
// Whoever owns the time of day fills these (the sky package, engine/sky/SkyController); the
// renderer only reads them. While `enabled` is false nothing is drawn and a camera shows its
// background colour, as before. Each is a Static: they go back to these values when the
// scene that set them unloads.
#include <glm/glm.hpp>

#include "engine/scene/Static.h"

namespace hw {

struct SkyDome {
  static inline Static<bool> enabled{false};
  static inline Static<glm::vec3> zenithColor{glm::vec3{0.25f, 0.45f, 0.8f}};
  static inline Static<glm::vec3> horizonColor{glm::vec3{0.7f, 0.8f, 0.9f}};
  static inline Static<glm::vec3> groundColor{glm::vec3{0.2f, 0.2f, 0.2f}};
  // Unit vectors from the viewer towards each body; a body below the horizon is not drawn.
  static inline Static<glm::vec3> sunDirection{glm::vec3{0.0f, 1.0f, 0.0f}};
  static inline Static<glm::vec3> sunColor{glm::vec3{0.0f}};  // black: no sun
  static inline Static<glm::vec3> moonDirection{glm::vec3{0.0f, -1.0f, 0.0f}};
  static inline Static<glm::vec3> moonColor{glm::vec3{0.0f}};
  static inline Static<float> sunRadius{0.6f};   // degrees of the disc's radius
  static inline Static<float> moonRadius{0.8f};
  static inline Static<float> stars{0.0f};       // 0 none .. 1 a clear night sky

  // Only these back to their reset values (tests that draw without a scene change).
  static void Reset() {
    enabled.Reset();
    zenithColor.Reset();
    horizonColor.Reset();
    groundColor.Reset();
    sunDirection.Reset();
    sunColor.Reset();
    moonDirection.Reset();
    moonColor.Reset();
    sunRadius.Reset();
    moonRadius.Reset();
    stars.Reset();
  }
};

}  // namespace hw
