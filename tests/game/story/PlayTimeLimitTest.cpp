// The stored play time only ever adds: near the int limits (a very long run, or a damaged
// store) it stays at the limit instead of wrapping round.
#include <gtest/gtest.h>

#include <climits>

#include "StoryTestUtil.h"
#include "engine/storage/Settings.h"
#include "game/story/GlobalSettings.h"

namespace {

TEST(PlayTimeLimit, AddingSaturatesAtBothEnds) {
  storytest::UserDir dir;
  struct Case {
    int stored, added, expected;
  };
  const Case cases[] = {
      {INT_MAX - 5, 10, INT_MAX}, {INT_MAX, INT_MAX, INT_MAX}, {INT_MIN + 5, -10, INT_MIN},
      {INT_MIN, INT_MAX, -1},     {100, 20, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    hw::Settings::SetInt("GameTime", c.stored);
    GlobalSettings::SetGameTime(c.added);
    EXPECT_EQ(GlobalSettings::GetGameTime(), c.expected);
  }
}

}  // namespace
