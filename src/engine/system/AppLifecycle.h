#pragma once
// The application's own life on a phone: the system is about to send it to the background
// (a call, the home button), where it may be killed without another word. The window raises
// these from SDL's application events; the game saves and pauses on enteringBackground.
#include "engine/tasks/Event.h"

namespace hw {

struct AppLifecycle {
  static inline Event<> enteringBackground;
  static inline Event<> enteredForeground;
};

}  // namespace hw
