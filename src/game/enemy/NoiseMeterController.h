#pragma once
// The HUD's noise meter. Setting NoiseLevel is how the player makes a noise: the meter shows
// it and tells the listeners where it came from.
//
// For now it records what it is told; the meter's drawing and the broadcast to the
// neighbour's hearing plug in here.
#include <cstdint>

#include "engine/scene/Component.h"

class NoiseMeterController : public hw::Component {
 public:
  static inline NoiseMeterController* Instance = nullptr;

  // The last level the player made, 0..1.
  float noiseLevel = 0.0f;
  // Every player noise so far, and when the last one came (scaled time): a jump's landing
  // reports twice, a little apart, and only the count tells those apart.
  int noiseCount = 0;
  double lastNoiseTime = -1.0;

  void NoiseLevel(float level);
  float NoiseLevel() const { return noiseLevel; }

  void OnCreate() override;
};
