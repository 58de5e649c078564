/*
 * Opens an SDL window with an OpenGL context, checks that the driver gave the API that was asked
 * for, and publishes the result in render::GLState and Screen. Open goes through video subsystem,
 * attributes, window, context and version check in that order; a failed step goes through Fail,
 * which undoes the earlier ones with Close. After that the owner feeds SDL events to HandleEvent,
 * which turns them into size updates, focus events and a close request, and calls Swap to show a
 * frame. Most methods tolerate a closed window, as they test the handles first.
 */
#include "engine/render/Window.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <SDL2/SDL.h>
#include <stb_image.h>

#include "engine/render/Picture.h"
#include "engine/render/RenderGL.h"
#include "engine/render/Screen.h"
#include "engine/storage/File.h"
#include "engine/storage/Paths.h"
#include "engine/system/AppLifecycle.h"
#include "engine/system/Log.h"

namespace hw {

Window::~Window() { Close(); }

// The caller builds the message before this runs, so SDL_GetError is read before the SDL calls in
// Close can replace it. The error is stored last and outlives the closed window.
bool Window::Fail(const std::string& why) {
  Close();
  error_ = why;
  return false;
}

bool Window::Open(const WindowSettings& s) {
  // Opening again replaces the window and context this object already holds.
  Close();
  error_.clear();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(std::string("video: ") + SDL_GetError());
  sdlVideoInited_ = true;

  const char* api = s.gles ? "OpenGL ES 3.0" : "OpenGL 3.3";
  // The attributes go in before the window is created, because SDL picks the window's pixel format
  // (double buffer, depth, stencil) from them at that point.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, s.gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, s.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (s.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  if (s.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width, s.height, flags);
  if (!window_) return Fail(std::string("window: ") + SDL_GetError());
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) return Fail(std::string(api) + " context: " + SDL_GetError());
  if (SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) != 0)
    return Fail(std::string("OpenGL make current: ") + SDL_GetError());
  // libepoxy's own ES test reads the version string; the number is what both APIs report.
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const bool isEs = version && std::string_view(version).starts_with("OpenGL ES");
  if (isEs != s.gles) return Fail(std::string(api) + " asked, the driver gave " + (version ? version : "none"));
  // epoxy reports ten times the major version plus the minor, so 3.3 is 33 and ES 3.0 is 30. A
  // newer version passes as well.
  if (epoxy_gl_version() < (s.gles ? 30 : 33)) return Fail(std::string(api) + " not supported");
  gles_ = s.gles;
  render::GLState::gles = s.gles;

  fullscreen_ = s.fullscreen;
  focused_ = true;
  closeRequested_ = false;
  // The swap interval belongs to the current context, so this has to come after
  // SDL_GL_MakeCurrent.
  SetVsync(s.vsync);
  render::GLState::alive = true;
  // A new number for each successful open, so a context can be told from the one before it.
  ++render::GLState::generation;
  current_ = this;
  // A desktop has no notch: the safe area can be given to try a phone's layout.
  if (const char* safe = std::getenv("HW_SAFE_AREA"); safe && *safe && !Screen::SetSafeArea(safe))
    LogWarning(std::string("Window: HW_SAFE_AREA wants LEFT,TOP,RIGHT,BOTTOM pixels, got '") + safe + "'");
  // Fills Screen before the log line below reads it, and may already raise resized if the size
  // differs from what Screen held.
  UpdateScreen();
  Log(std::string("Window: ") + std::to_string(Screen::width) + "x" + std::to_string(Screen::height) + " on " +
      SDL_GetCurrentVideoDriver() + ", " + version + ", " + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  return true;
}

// Can be called at any stage of a half-finished Open, and more than once, since each handle is
// tested and then cleared. Teardown runs in reverse: context, window, video subsystem. The shared
// GL state is marked dead first, and only if this is the current window, so closing another Window
// object leaves it alone.
void Window::Close() {
  if (current_ == this) {
    current_ = nullptr;
    render::GLState::alive = false;
  }
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (sdlVideoInited_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  sdlVideoInited_ = false;
}

void Window::SetFullscreen(bool on) {
  if (!window_) return;
  // The flag follows only when SDL accepts the switch, so after a refusal ToggleFullscreen tries
  // the same change again.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
  UpdateScreen();
}

void Window::SetVsync(bool on) {
  vsync_ = on;
  if (!context_) return;
  // Adaptive vsync first where the driver has it; plain vsync otherwise.
  if (on) {
    // Interval -1 asks for adaptive vsync; SDL returns nonzero where it is not supported, and 1 is
    // the fallback.
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  } else {
    SDL_GL_SetSwapInterval(0);
  }
}

bool Window::SetIcon(const std::string& pngPath) {
  if (!window_) return false;
  const std::string path = std::filesystem::path(pngPath).is_absolute() ? pngPath : File::Join(Paths::DataPath(), pngPath);
  int w = 0, h = 0, n = 0;
  unsigned char* px = LoadDataPixels(path, w, h, n);  // through the data reader: a phone's package
  if (!px) {
    LogWarning("Window: cannot read the icon " + path);
    return false;
  }
  // The surface borrows px instead of copying it, so the pixels must be freed after the surface.
  // Rows are w * 4 bytes: 256 for an icon 64 pixels wide.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(px, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface) {
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
  }
  stbi_image_free(px);
  return surface != nullptr;
}

void Window::SetTitle(const std::string& title) {
  if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

glm::ivec2 Window::Size() const {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

glm::ivec2 Window::DrawableSize() const {
  int w = 0, h = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

void Window::UpdateScreen() {
  glm::ivec2 d = DrawableSize();
  glm::ivec2 s = Size();
  // With no drawable area, or no window, Screen keeps its last good size instead of taking zeros.
  if (d.x <= 0 || d.y <= 0) return;
  bool changed = d.x != Screen::width || d.y != Screen::height;
  Screen::width = d.x;
  Screen::height = d.y;
  // Pixels per window unit: a 2560 pixel drawable in a 1280 unit window gives 2.
  Screen::dpiScale = s.x > 0 ? float(d.x) / float(s.x) : 1.0f;
  if (changed) resized.Raise(d);
}

bool Window::HandleEvent(const SDL_Event& e) {
  if (!window_) return false;
  switch (e.type) {
    case SDL_QUIT: closeRequested_ = true; return true;
    case SDL_WINDOWEVENT:
      if (e.window.windowID != SDL_GetWindowID(window_)) return false;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closeRequested_ = true; return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        // One resize can send both events; the second finds Screen already up to date and raises
        // nothing.
        case SDL_WINDOWEVENT_RESIZED: UpdateScreen(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          // Losing focus and being minimized can both arrive for one action, so the flag lets
          // focusLost fire once until focus returns.
          if (focused_) {
            focused_ = false;
            focusLost.Raise();
          }
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          if (!focused_) {
            focused_ = true;
            focusGained.Raise();
          }
          break;
        default: break;
      }
      return false;
    // A phone sends the app to the background without any window event.
    // The app may be killed there: what must last is written first, then the frame loop stops.
    case SDL_APP_WILLENTERBACKGROUND:
      AppLifecycle::enteringBackground.Raise();
      if (focused_) {
        focused_ = false;
        focusLost.Raise();
      }
      return false;
    case SDL_APP_DIDENTERFOREGROUND:
      AppLifecycle::enteredForeground.Raise();
      if (!focused_) {
        focused_ = true;
        focusGained.Raise();
      }
      return false;
    case SDL_KEYDOWN:
      // A held key repeats, which would flip fullscreen back and forth.
      if (e.key.repeat) return false;
      if (e.key.keysym.sym == SDLK_F11 ||
          (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))
        ToggleFullscreen();
      return false;
    default: return false;
  }
}

void Window::Swap() {
  if (window_ && context_) SDL_GL_SwapWindow(window_);
}

}  // namespace hw
