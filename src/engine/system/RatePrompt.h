#pragma once
// The store's rate-this-app prompt, in the shape the phone platforms give it: the app counts
// its own events, asks the prompt to show when its rules allow, and may close it. Desktops
// have no store to rate in, so the prompt never opens there; its count and rules still run,
// so the app's calls are exercised everywhere.
//
// Rules: the prompt may show once the counted events reach `eventsBeforePrompt`, and only
// once per run of the program.
#include <cstdint>
#include <string_view>

namespace hw {

class RatePrompt {
 public:
  static inline int eventsBeforePrompt = 3;

  // Counts one event of the app's (the name is the platform's business and only logged).
  static void LogEvent(std::string_view name);
  // Shows the prompt when the rules allow and the platform has one; true when it opened.
  static bool ShowIfAllowed();
  static bool IsOpen();
  static void Close();
  static int EventCount();
  // Tests: a fresh run's state; `platformHasPrompt` stands for a phone.
  static void Reset(bool platformHasPrompt = false);

  RatePrompt() = delete;
};

}  // namespace hw
