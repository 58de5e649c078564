#pragma once
// Frame time, injected by the frame loop. Read anywhere; written only by the loop.
#include <cstdint>

namespace hw {

struct Time {
  static inline float deltaTime = 0.0f;          // scaled; the physics step inside physics hooks
  static inline float unscaledDeltaTime = 0.0f;
  static inline float fixedDeltaTime = 0.02f;
  static inline float timeScale = 1.0f;          // 0 pauses everything scaled
  static inline float maximumDeltaTime = 1.0f / 3.0f;
  static inline int maxPhysicsStepsPerFrame = 8;
  static inline double time = 0.0;               // scaled seconds since start
  static inline double unscaledTime = 0.0;
  static inline double fixedTime = 0.0;
  static inline double levelLoadTime = 0.0;      // scaled time when the last scene loaded
  static inline uint64_t frameCount = 0;
  static inline bool inFixedStep = false;

  static double TimeSinceLevelLoad() { return time - levelLoadTime; }
  static void Reset() {
    deltaTime = unscaledDeltaTime = 0.0f;
    fixedDeltaTime = 0.02f;
    timeScale = 1.0f;
    time = unscaledTime = fixedTime = levelLoadTime = 0.0;
    frameCount = 0;
    inFixedStep = false;
  }
};

}  // namespace hw
