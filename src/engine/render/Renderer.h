#pragma once
// The renderer: an engine module that draws every frame, after the scripts' late updates.
//
// For each active, enabled camera by depth: the enabled mesh renderers (static ones merged
// into per-material batches when a scene loads), lit by one sun, point and spot lights and the
// ambient colour, with distance fog; then particles, the developer overlay (F3) and the Draw2D
// list. Without a window or GL context it keeps its bookkeeping and draws nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/World.h"

namespace hw {

class Window;
class Scene;

struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int cameras = 0;
  int staticBatches = 0;
  float frameMs = 0.0f;  // wall time between frames
  float cpuMs = 0.0f;    // time spent in Render()
};

class Renderer : public EngineModule {
 public:
  explicit Renderer(Window* window);
  ~Renderer() override;
  const char* Name() const override { return "Renderer"; }
  ModulePhase Phase() const override { return ModulePhase::Render; }

  void LateFrame() override;
  void SceneLoaded(Scene& scene) override;
  void SceneUnloading(Scene& scene) override;

  // Draws one frame to the window's back buffer (LateFrame calls this, then presents).
  void Render();
  bool Available() const;  // a GL context exists
  // Waits until the GPU has finished the frame (benchmarks time whole frames with it).
  void Finish();
  // A PNG of the last drawn frame; false (logged) when nothing was drawn or the file failed.
  bool SaveScreenshot(const std::string& path);
  // RGBA8, top row first, of the last drawn frame.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);

  // Merges the static renderers of the loaded scenes per material (scene load does this).
  void RebuildStaticBatches();
  // A batched renderer going away (MeshRenderer calls this).
  void ForgetRenderer(class MeshRenderer* r);
  const RenderStats& Stats() const { return stats_; }

  bool present = true;      // swap buffers after drawing
  bool drawOverlay = true;  // the F3 overlay when DebugDraw::enabled

  static Renderer* Instance() { return instance_; }

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  RenderStats stats_;
  static inline Renderer* instance_ = nullptr;
};

}  // namespace hw
