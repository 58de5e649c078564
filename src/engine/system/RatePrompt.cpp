/*
 * Decides whether the rating prompt may open and tracks its state in one process-wide record;
 * showing and closing change only flags and write log lines.
 */
#include "engine/system/RatePrompt.h"

#include <string>

#include "engine/system/Log.h"

namespace hw {

namespace {
struct State {
  int events = 0;
  bool open = false;
  bool shownThisRun = false;
  bool platformHasPrompt = false;  // no store prompt on a desktop
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void RatePrompt::LogEvent(std::string_view name) {
  ++S().events;
  Log("RatePrompt: event " + std::string(name));
}

bool RatePrompt::ShowIfAllowed() {
  State& s = S();
  // shownThisRun survives Close, so a second showing is refused until Reset. With a threshold of
  // 3, two events are too few and the third is enough.
  if (s.open || s.shownThisRun || s.events < eventsBeforePrompt || !s.platformHasPrompt) return false;
  s.open = true;
  s.shownThisRun = true;
  Log("RatePrompt: shown");
  return true;
}

bool RatePrompt::IsOpen() { return S().open; }

void RatePrompt::Close() {
  if (!S().open) return;
  S().open = false;
  Log("RatePrompt: closed");
}

int RatePrompt::EventCount() { return S().events; }

void RatePrompt::Reset(bool platformHasPrompt) {
  S() = State{};
  S().platformHasPrompt = platformHasPrompt;
}

}  // namespace hw
