// The window reports focus changes once each (the game pauses on them) and keeps Screen current.
#include "engine/render/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/render/Screen.h"

namespace {

// Feeds hand-built SDL events straight to a window's HandleEvent and checks what they change:
// focus callbacks, the Screen size, the close flag and the fullscreen state. No event loop runs,
// so a test sees just the events it passes in. The video driver is chosen through the environment
// and has to be set before Open. Callbacks land in a small counter, which shows a repeated report
// that a plain flag would hide.
struct Counter {
  int lost = 0, gained = 0;
  void Lost() { ++lost; }
  void Gained() { ++gained; }
};

// The event carries the id of w's own SDL window, so w must be open for it to name a real one.
SDL_Event WindowEvent(hw::Window& w, Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(w.Handle());
  e.window.event = what;
  return e;
}

TEST(Window, FocusChangesAreReportedOnceEachAndCloseIsNoticed) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  hw::Window w;
  hw::WindowSettings ws;
  ws.width = 200;
  ws.height = 100;
  ws.hidden = true;
  ASSERT_TRUE(w.Open(ws)) << w.Error();
  EXPECT_TRUE(w.HasContext());
  EXPECT_EQ(hw::Window::Current(), &w);
  EXPECT_EQ(hw::Screen::width, 200);
  EXPECT_EQ(hw::Screen::height, 100);

  Counter c;
  w.focusLost.Subscribe(&c, &Counter::Lost);
  w.focusGained.Subscribe(&c, &Counter::Gained);
  w.HandleEvent(WindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST));
  w.HandleEvent(WindowEvent(w, SDL_WINDOWEVENT_MINIMIZED));  // still the same loss
  EXPECT_FALSE(w.Focused());
  EXPECT_EQ(c.lost, 1);
  w.HandleEvent(WindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_TRUE(w.Focused());
  EXPECT_EQ(c.gained, 1);

  SDL_SetWindowSize(w.Handle(), 300, 150);
  // The resize is announced by hand, since nothing here polls SDL's queue. The checks compare with
  // DrawableSize, not 300x150, because pixels and window units can differ on high-density
  // displays.
  w.HandleEvent(WindowEvent(w, SDL_WINDOWEVENT_SIZE_CHANGED));
  EXPECT_EQ(hw::Screen::width, w.DrawableSize().x);
  EXPECT_EQ(hw::Screen::height, w.DrawableSize().y);

  EXPECT_FALSE(w.CloseRequested());
  EXPECT_TRUE(w.HandleEvent(WindowEvent(w, SDL_WINDOWEVENT_CLOSE)));
  EXPECT_TRUE(w.CloseRequested());
  w.Close();
  EXPECT_EQ(hw::Window::Current(), nullptr);
  EXPECT_FALSE(w.HandleEvent(WindowEvent(w, SDL_WINDOWEVENT_CLOSE))) << "a closed window ignores events";
}

SDL_Event Plain(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

// SDL marks the key-down events of a held key with a nonzero repeat; the default 0 is a fresh
// press.
SDL_Event Key(SDL_Keycode key, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  return e;
}

// No usable video driver: Open says why and leaves nothing half made; the next Open works.
TEST(Window, AFailedOpenSaysWhyAndLeavesItClosed) {
  const char* was = std::getenv("SDL_VIDEODRIVER");
  // Copied before the setenv below, which may invalidate the pointer getenv returned.
  const std::string saved = was ? was : "offscreen";
  ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  hw::Window w;
  EXPECT_FALSE(w.Open());
  EXPECT_FALSE(w.IsOpen());
  EXPECT_FALSE(w.HasContext());
  EXPECT_NE(w.Error(), "");
  EXPECT_EQ(hw::Window::Current(), nullptr);
  ::setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  // The same Window object is opened again, so the failed try must leave it reusable; success must
  // also clear the old error text.
  hw::WindowSettings ws;
  ws.hidden = true;
  ASSERT_TRUE(w.Open(ws)) << w.Error();
  EXPECT_EQ(w.Error(), "");
}

// Gives each test its own open, hidden window with vsync off, the state the vsync test starts
// from.
class WindowOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    hw::WindowSettings ws;
    ws.width = 200;
    ws.height = 100;
    ws.hidden = true;
    ws.vsync = false;
    ASSERT_TRUE(w.Open(ws)) << w.Error();
  }
  hw::Window w;
};

// On a phone the app goes to the background with no window event at all.
TEST_F(WindowOpen, APhoneAppGoingToTheBackgroundLosesFocus) {
  Counter c;
  w.focusLost.Subscribe(&c, &Counter::Lost);
  w.focusGained.Subscribe(&c, &Counter::Gained);
  w.HandleEvent(Plain(SDL_APP_WILLENTERBACKGROUND));
  w.HandleEvent(WindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST));  // the same loss
  EXPECT_FALSE(w.Focused());
  EXPECT_EQ(c.lost, 1);
  w.HandleEvent(Plain(SDL_APP_DIDENTERFOREGROUND));
  w.HandleEvent(WindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_TRUE(w.Focused());
  EXPECT_EQ(c.gained, 1);
}

TEST_F(WindowOpen, VsyncIsASettingAndTheFullscreenKeysToggle) {
  EXPECT_FALSE(w.Vsync());
  w.SetVsync(true);
  EXPECT_TRUE(w.Vsync());
  w.SetVsync(false);

  // The starting mode is read, not assumed; later checks compare with it.
  const bool before = w.Fullscreen();
  w.HandleEvent(Key(SDLK_F11, KMOD_NONE, 1));
  EXPECT_EQ(w.Fullscreen(), before) << "a held key's repeats do not toggle";
  w.HandleEvent(Key(SDLK_F11));
  const bool toggled = w.Fullscreen();
  // Without a working toggle the Alt+Enter check would prove nothing, so the test skips here.
  if (toggled == before) GTEST_SKIP() << "this video driver cannot go fullscreen";
  w.HandleEvent(Key(SDLK_RETURN, KMOD_LALT));
  EXPECT_EQ(w.Fullscreen(), before) << "Alt+Enter toggles back";
  w.HandleEvent(Key(SDLK_RETURN));
  EXPECT_EQ(w.Fullscreen(), before) << "Enter alone does nothing";
}

}  // namespace
