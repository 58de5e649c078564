/*
 * Evaluates authored keys at a time t: Hermite interpolation for curves, straight blending for
 * gradients. Both hold the end values outside the key range and expect keys sorted by time.
 * AutoTangents prepares the slopes that Curve::Evaluate reads.
 */
#include "engine/scene/Curve.h"

#include <algorithm>

namespace hw {

float Curve::Evaluate(float t) const {
  if (keys.empty()) return 0.0f;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // Finds the first key at or after t. Two inner keys at one time make a step: the first value at
  // that time, the second just past it.
  size_t i = 1;
  while (i < keys.size() && keys[i].time < t) ++i;
  const Key& a = keys[i - 1];
  const Key& b = keys[i];
  float dt = b.time - a.time;
  if (dt <= 0) return b.value;
  float s = (t - a.time) / dt;
  float s2 = s * s, s3 = s2 * s;
  // Halfway, s = 0.5, the weights are 0.5, 0.125, 0.5 and -0.125. Tangents are value per unit of
  // time, so they are scaled by dt below.
  float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

// Overwrites both tangents of every key. In smooth mode the first and last keys get a slope of 0;
// in linear mode they copy their only segment's slope.
void Curve::AutoTangents(bool linear) {
  size_t n = keys.size();
  for (size_t i = 0; i < n; ++i) {
    float in = 0, out = 0;
    if (linear) {
      if (i > 0) in = (keys[i].value - keys[i - 1].value) / std::max(1e-6f, keys[i].time - keys[i - 1].time);
      if (i + 1 < n) out = (keys[i + 1].value - keys[i].value) / std::max(1e-6f, keys[i + 1].time - keys[i].time);
      if (i == 0) in = out;
      if (i + 1 == n) out = in;
    } else if (i > 0 && i + 1 < n) {
      in = out = (keys[i + 1].value - keys[i - 1].value) / std::max(1e-6f, keys[i + 1].time - keys[i - 1].time);
    }
    keys[i].inTangent = in;
    keys[i].outTangent = out;
  }
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
  Curve c;
  c.keys = {{t0, v0, 0, 0}, {t1, v1, 0, 0}};
  c.AutoTangents(true);
  return c;
}

namespace {
template <class K, class V, class F> V Blend(const std::vector<K>& keys, float t, V def, F get) {
  if (keys.empty()) return def;
  if (t <= keys.front().time) return get(keys.front());
  if (t >= keys.back().time) return get(keys.back());
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      float span = keys[i].time - keys[i - 1].time;
      float s = span > 0 ? (t - keys[i - 1].time) / span : 1.0f;
      return get(keys[i - 1]) + (get(keys[i]) - get(keys[i - 1])) * s;
    }
  }
  return get(keys.back());
}
}  // namespace

glm::vec4 Gradient::Evaluate(float t) const {
  // Without colour keys the result is white, and without alpha keys it is opaque.
  glm::vec3 c = Blend(colorKeys, t, glm::vec3(1.0f), [](const ColorKey& k) { return k.color; });
  float a = Blend(alphaKeys, t, 1.0f, [](const AlphaKey& k) { return k.alpha; });
  return {c, a};
}

}  // namespace hw
