#pragma once
// A hidden offscreen window and a world that draws into it without presenting, for tests that
// look at drawn frames. A fixture derives from it next to ::testing::Test and opens it in SetUp.
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/animation/AnimationSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkyDome.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"
#include "engine/ui/UISystem.h"

namespace hw::test {

class OffscreenWindow {
 public:
  struct Options {
    int width = 320;
    int height = 240;
    const char* scene = "Render";  // the world's first scene; null: none (the test loads one)
    bool ui = false;               // the UI module, made before the renderer so its triangles join each frame
    bool gles = false;             // an OpenGL ES 3.0 context instead of desktop GL 3.3
  };

  OffscreenWindow() = default;
  OffscreenWindow(const OffscreenWindow&) = delete;
  OffscreenWindow& operator=(const OffscreenWindow&) = delete;
  ~OffscreenWindow() { Close(); }

  // False where no offscreen GL can be made here; Error() says why.
  bool Open(const Options& o) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    hw::Time::Reset();
    hw::RenderSettings::Reset();
    hw::SkyDome::Reset();
    hw::WindowSettings ws;
    ws.width = o.width;
    ws.height = o.height;
    ws.hidden = true;
    ws.vsync = false;
    ws.gles = o.gles;
    if (!window.Open(ws)) {
      error_ = window.Error();
      return false;
    }
    world = std::make_unique<hw::World>();
    if (o.scene) world->CreateScene(o.scene);
    world->AddModule<hw::AnimationSystem>();  // the animators, after the late updates
    if (o.ui) ui = world->AddModule<hw::UISystem>();
    renderer = world->AddModule<hw::Renderer>(&window);
    if (!renderer->Available()) {
      error_ = "the renderer found no GL context";
      return false;
    }
    renderer->present = false;
    return true;
  }
  // The world goes first: its renderer still needs the window's context.
  void Close() {
    world.reset();
    renderer = nullptr;
    ui = nullptr;
    window.Close();
  }
  const std::string& Error() const { return error_; }

  hw::Window window;
  std::unique_ptr<hw::World> world;
  hw::UISystem* ui = nullptr;
  hw::Renderer* renderer = nullptr;

 private:
  std::string error_;
};

}  // namespace hw::test
