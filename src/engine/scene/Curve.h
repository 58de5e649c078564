#pragma once
// Authored curves and colour gradients.
#include <vector>

#include <glm/glm.hpp>

namespace hw {

// A curve through keys (time, value) with optional tangents; Hermite between keys,
// flat beyond the ends. Keys authored without tangents get smooth (Catmull-Rom-like) ones.
struct Curve {
  struct Key {
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
  };
  std::vector<Key> keys;
  float Evaluate(float t) const;
  // Fills missing tangents: linear through the neighbours (used after authoring).
  void AutoTangents(bool linear);
  static Curve Linear(float t0, float v0, float t1, float v1);
};

// Colour by a value 0..1: colour keys and alpha keys, blended linearly.
struct Gradient {
  struct ColorKey {
    float time;
    glm::vec3 color;
  };
  struct AlphaKey {
    float time;
    float alpha;
  };
  std::vector<ColorKey> colorKeys;
  std::vector<AlphaKey> alphaKeys;
  glm::vec4 Evaluate(float t) const;
};

}  // namespace hw
