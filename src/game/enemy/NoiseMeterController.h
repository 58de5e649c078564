#pragma once
// The HUD's noise meter. Setting NoiseLevel is how the player makes a noise: the bar jumps to
// the level, coloured from green through yellow to red, fades back to empty, and the noise is
// broadcast from the player's position to everyone who listens.
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "engine/tasks/Task.h"

namespace hw {
class Image;
}

class NoiseMeterController : public hw::Component {
 public:
  static inline hw::Static<NoiseMeterController*> Instance{nullptr};
  // Nothing is broadcast until this many frames of the meter's scene have run: the scene's
  // first settling (the player put on the ground) is no noise.
  static constexpr uint64_t kQuietFrames = 120;

  // Level units per second the bar loses.
  float fadeOutSpeed = 1.0f;
  // The last level the player made, 0..1.
  float noiseLevel = 0.0f;
  // The bar: the image on this object, or below it.
  hw::Image* noiseImage = nullptr;
  hw::TaskHandle showNoise;
  // Every player noise so far, and when the last one came (scaled time): a jump's landing
  // reports twice, a little apart, and only the count tells those apart.
  int noiseCount = 0;
  double lastNoiseTime = -1.0;
  // What the bar shows now, 0..1.
  float shownLevel = 0.0f;
  // The frame the meter came in with its scene.
  uint64_t createdFrame = 0;

  void NoiseLevel(float level);
  float NoiseLevel() const { return noiseLevel; }

  // The bar's colour for a level: green (0) to yellow (0.5) to red (1).
  static glm::vec3 IndicatorColor(float level);
  // Colours and scales the bar for a level.
  void ChangeNoiseMeterIndicator(float level);
  // The empty bar: no height, green.
  void InitStartImageParams();

  void OnCreate() override;
  void OnStart() override;

 private:
  hw::Task ShowNoiseLevelCor(float level);
};
