#pragma once
// The game's SDL2 window with its OpenGL 3.3 core context, or an OpenGL ES 3.0 one as a phone
// has (WindowSettings::gles, the --gles flag). Under SDL_VIDEODRIVER=offscreen it
// draws through EGL with no display server. If no context can be made, Open says so in one log
// line and returns false; the game then runs on without drawing.
#include <string>

#include <glm/glm.hpp>

#include "engine/tasks/Event.h"

union SDL_Event;
struct SDL_Window;

namespace hw {

struct WindowSettings {
  std::string title = "Hushwood";
  int width = 1280;   // window units
  int height = 720;
  bool fullscreen = false;  // desktop-sized borderless
  bool resizable = true;
  bool highDpi = true;
  bool vsync = true;
  bool hidden = false;
  bool gles = false;  // OpenGL ES 3.0 instead of desktop GL 3.3 core
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool Open(const WindowSettings& settings = {});
  void Close();
  bool IsOpen() const { return window_ != nullptr; }
  bool HasContext() const { return context_ != nullptr; }
  // The context is OpenGL ES (asked with WindowSettings::gles).
  bool Gles() const { return gles_; }
  // Why Open failed (empty when it did not).
  const std::string& Error() const { return error_; }

  void SetFullscreen(bool on);
  bool Fullscreen() const { return fullscreen_; }
  void ToggleFullscreen() { SetFullscreen(!fullscreen_); }
  void SetVsync(bool on);
  bool Vsync() const { return vsync_; }
  void SetTitle(const std::string& title);
  // The window's icon from a PNG (a path as Draw2D::LoadTexture takes it: relative to the
  // data folder, or absolute); false when it cannot be read.
  bool SetIcon(const std::string& pngPath);

  glm::ivec2 Size() const;          // window units
  glm::ivec2 DrawableSize() const;  // pixels
  bool Focused() const { return focused_; }

  // The app's event pump passes every SDL event here: resizes keep Screen current, focus
  // changes (and a phone app going to the background and back) raise focusLost /
  // focusGained (the game pauses on them), F11 or Alt+Enter toggles fullscreen.
  // Returns true when the window asked to close.
  bool HandleEvent(const SDL_Event& e);
  bool CloseRequested() const { return closeRequested_; }

  void Swap();
  SDL_Window* Handle() const { return window_; }
  static Window* Current() { return current_; }

  Event<> focusLost;
  Event<> focusGained;
  Event<glm::ivec2> resized;  // new drawable size

 private:
  void UpdateScreen();
  bool Fail(const std::string& why);
  std::string error_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool fullscreen_ = false;
  bool gles_ = false;
  bool vsync_ = true;
  bool focused_ = true;
  bool closeRequested_ = false;
  bool sdlVideoInited_ = false;
  static inline Window* current_ = nullptr;
};

}  // namespace hw
