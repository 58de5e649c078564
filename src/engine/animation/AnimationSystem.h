#pragma once
// The one point where animation is evaluated: every enabled Animator, then every playing
// ClipAnimation, in the modules' LateFrame, after every script's OnLateUpdate and before
// drawing. A script that moves a character in OnUpdate or OnLateUpdate therefore always sees
// its pose drawn in the same frame, whatever order the scripts were enabled in.
//
// The app adds it before the renderer:
//   world.AddModule<AnimationSystem>(); ... world.AddModule<Renderer>(window);
// A world without it evaluates no animation (tests may call Animator::Evaluate and
// ClipAnimation::Advance directly).
#include "engine/scene/World.h"

namespace hw {

class AnimationSystem : public EngineModule {
 public:
  const char* Name() const override { return "Animation"; }
  // After every script's late update, before the UI is laid out and the frame drawn.
  ModulePhase Phase() const override { return ModulePhase::Animation; }
  void LateFrame() override;
  // The same pass, for tests and tools that step without a World frame.
  static void EvaluateAll();
};

}  // namespace hw
