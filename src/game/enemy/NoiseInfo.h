#pragma once
// One noise: where it was and how loud (0..1 by convention, 1 the loudest).
#include <glm/glm.hpp>

struct NoiseInfo {
  glm::vec3 noisePosition{0.0f};
  float noiseLevel = 0.0f;

  NoiseInfo() = default;
  NoiseInfo(const glm::vec3& position, float level) : noisePosition(position), noiseLevel(level) {}
};
