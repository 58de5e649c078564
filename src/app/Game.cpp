#include "app/Game.h"

#include <cstdlib>

#include <SDL2/SDL.h>

#include "engine/animation/AnimationSystem.h"
#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Window.h"
#include "engine/ui/UISystem.h"
#include "engine/scene/World.h"
#include "engine/system/DebugDraw.h"
#include "engine/system/Device.h"
#include "engine/system/GameEntry.h"
#include "engine/system/Log.h"
#include "engine/tasks/MainThreadQueue.h"

namespace hw::app {

Game::Game() = default;

Game::~Game() {
  world_.reset();  // modules go before the window they draw into
  Audio::Shutdown();
  window_.reset();
}

bool Game::Start(const Options& o, GameEntry& entry, std::string& error) {
  bool wantPixels = !o.screenshot.empty() || !o.screenshotDir.empty() || !o.tourDir.empty();
  windowed_ = !o.headless;
  if (windowed_ || wantPixels) {
    // Headless pictures are drawn offscreen through EGL, with no display server.
    if (!windowed_) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    window_ = std::make_unique<Window>();
    WindowSettings ws;
    ws.hidden = !windowed_;
    ws.vsync = windowed_;
    ws.gles = o.gles;
    if (std::string title = entry.WindowTitle(); !title.empty()) ws.title = title;
    if (o.width > 0) {
      ws.width = o.width;
      ws.height = o.height;
      ws.highDpi = false;  // the size asked is the pixels drawn
    }
    if (!window_->Open(ws)) {
      if (windowed_) {
        error = "cannot open a window: " + window_->Error() + " (try --headless)";
        return false;
      }
      LogWarning("no offscreen drawing: " + window_->Error());
      window_.reset();
    } else if (std::string icon = entry.WindowIcon(); !icon.empty() && windowed_) {
      window_->SetIcon(icon);
    }
  }
  // A phone's shape on a desktop: the size without a window too, its density and safe area.
  if (!window_ && o.width > 0) {
    Screen::width = o.width;
    Screen::height = o.height;
  }
  if (o.density > 0) Screen::dpiScale = float(o.density);
  if (!o.safeArea.empty()) Screen::SetSafeArea(o.safeArea);
  if (windowed_) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  // Headless runs never open a sound device; sources still keep time.
  Audio::Init(windowed_ ? AudioMode::Device : AudioMode::Silent);
  // Headless frames take what workers hand over in the same frame every run.
  MainThreadQueue::SetLockstep(!windowed_);
  Input::Reset();
  world_ = std::make_unique<World>();
  // Each module runs in its declared phase, whatever order it is added in. The UI needs the
  // input reset first.
  world_->AddModule<AnimationSystem>();
  world_->AddModule<PhysicsWorld>();
  world_->AddModule<NavigationWorld>()->settings = entry.NavSettings();
  world_->AddModule<UISystem>();
  entry.AddModules(*world_);
  renderer_ = world_->AddModule<Renderer>(window_ && window_->HasContext() ? window_.get() : nullptr);
  renderer_->present = windowed_;
  if (window_) {
    focusLost_ = window_->focusLost.Connect([this] { paused_ = true; });
    focusGained_ = window_->focusGained.Connect([this] { paused_ = false; });
  }
  return true;
}

bool Game::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (window_ && window_->HandleEvent(e)) return false;
    if (e.type == SDL_QUIT) return false;
    Input::HandleEvent(e);
  }
  return true;
}

bool Game::Frame(double dt, const std::function<void()>& afterInput) {
  Input::BeginFrame();
  if (windowed_ && !PumpEvents()) return false;
  if (afterInput) afterInput();
  // The one action the program itself answers, when the game binds it.
  static const ActionId kDevOverlay = Input::Action("DevOverlay");
  if (Input::GetButtonDown(kDevOverlay)) DebugDraw::enabled = !DebugDraw::enabled;
  if (Device::QuitRequested()) return false;
  // A window without focus holds the game still.
  if (paused_) {
    SDL_Delay(50);
    return true;
  }
  world_->Step(dt);
  return true;
}

bool Game::SaveScreenshot(const std::string& path) { return renderer_ && renderer_->SaveScreenshot(path); }

}  // namespace hw::app
