// The window reports focus changes once each (the game pauses on them) and keeps Screen current.
#include "engine/render/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/Screen.h"

namespace {

struct Counter {
  int lost = 0, gained = 0;
  void Lost() { ++lost; }
  void Gained() { ++gained; }
};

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

}  // namespace
