// The rate-this-app prompt's rules: it opens once per run, only after enough counted events,
// only where the platform has one, and closing it is harmless when it is not open.
#include <gtest/gtest.h>

#include "engine/system/RatePrompt.h"

namespace {

TEST(RatePrompt, OpensOnceAfterEnoughEventsWhereThePlatformHasOne) {
  struct Case {
    const char* what;
    bool platform;
    int events;
    bool opens;
  } cases[] = {
      {"a desktop never", false, 10, false},
      {"a phone below the count", true, 2, false},
      {"a phone at the count", true, 3, true},
  };
  for (const Case& c : cases) {
    hw::RatePrompt::Reset(c.platform);
    hw::RatePrompt::eventsBeforePrompt = 3;
    for (int i = 0; i < c.events; ++i) hw::RatePrompt::LogEvent("Start");
    EXPECT_EQ(hw::RatePrompt::ShowIfAllowed(), c.opens) << c.what;
    EXPECT_EQ(hw::RatePrompt::IsOpen(), c.opens) << c.what;
    EXPECT_EQ(hw::RatePrompt::EventCount(), c.events) << c.what;
  }
  // Shown this run: closed, it does not come back however often it is asked.
  hw::RatePrompt::Close();
  EXPECT_FALSE(hw::RatePrompt::IsOpen());
  hw::RatePrompt::LogEvent("Start");
  EXPECT_FALSE(hw::RatePrompt::ShowIfAllowed());
  hw::RatePrompt::Close();  // not open: nothing happens
  EXPECT_FALSE(hw::RatePrompt::IsOpen());
  hw::RatePrompt::Reset();
}

}  // namespace
