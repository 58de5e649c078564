/*
 * Checks the text layout of generated GUIDs, their uniqueness over a large sample, and their tie
 * to the global random seed.
 */
#include "engine/system/Guid.h"

#include <gtest/gtest.h>

#include <regex>
#include <unordered_set>
#include <vector>

#include "engine/system/Random.h"

namespace {

TEST(Guid, HasTheVersion4Layout) {
  const std::regex layout("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  for (int i = 0; i < 2000; ++i) {
    std::string g = hw::NewGuid();
    ASSERT_EQ(g.size(), 36u);
    ASSERT_TRUE(std::regex_match(g, layout)) << g;
  }
}

TEST(Guid, ManyAreAllDifferentAndUseEveryDigit) {
  std::unordered_set<std::string> seen;
  std::string digits;
  const int n = 200000;
  for (int i = 0; i < n; ++i) seen.insert(hw::NewGuid());
  EXPECT_EQ(seen.size(), size_t(n));
  // Every random hex position takes many values (no stuck bytes).
  for (size_t pos : {0u, 7u, 9u, 15u, 20u, 24u, 35u}) {
    std::unordered_set<char> chars;
    for (const std::string& g : seen) {
      chars.insert(g[pos]);
      if (chars.size() == 16) break;
    }
    EXPECT_EQ(chars.size(), 16u) << "position " << pos;
  }
}

TEST(Guid, FollowsTheGlobalSeedWithoutDisturbingIt) {
  // Reseeds, then draws five numbers, with a GUID before each one if asked. With GUIDs the list
  // alternates, so number i sits at index 2 * i + 1: number 4 is at 9.
  auto run = [](bool makeGuids) {
    hw::Random::Seed(2024);
    std::vector<std::string> out;
    for (int i = 0; i < 5; ++i) {
      if (makeGuids) out.push_back(hw::NewGuid());
      out.push_back(std::to_string(hw::Random::Range(0, 1 << 30)));
    }
    return out;
  };
  std::vector<std::string> withGuids = run(true);
  EXPECT_EQ(run(true), withGuids) << "a seeded run makes the same GUIDs";
  std::vector<std::string> numbersOnly = run(false);
  for (size_t i = 0; i < numbersOnly.size(); ++i)
    EXPECT_EQ(numbersOnly[i], withGuids[2 * i + 1]) << "GUIDs draw from a stream of their own";

  hw::Random::Seed(2025);
  // Another seed must change the very first GUID.
  EXPECT_NE(hw::NewGuid(), withGuids[0]);
}

}  // namespace
