// The fuzz target's checks, run over a fixed set of damaged vectors: every truncation of a
// small save and thousands of seeded byte flips. The entry aborts on any broken property.
#include <gtest/gtest.h>

#include <random>

#include "StoryTestUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int Feed(const std::string& s) { return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

TEST(SaveReaderFuzzSmoke, EveryTruncationIsRefusedCleanly) {
  const std::string basic = storytest::ReadVector("basic.dat");
  for (size_t n = 0; n < basic.size(); ++n) EXPECT_EQ(Feed(basic.substr(0, n)), 0);
}

TEST(SaveReaderFuzzSmoke, SeededByteFlips) {
  std::mt19937 rng(7);
  for (const char* name : {"basic", "full", "grown", "shared", "odd"}) {
    const std::string good = storytest::ReadVector(std::string(name) + ".dat");
    for (int round = 0; round < 2000; ++round) {
      std::string bad = good;
      const int flips = 1 + int(rng() % 4);
      for (int i = 0; i < flips; ++i) {
        const size_t at = rng() % bad.size();
        bad[at] = char(rng() % 3 == 0 ? rng() : bad[at] ^ (1u << (rng() % 8)));
      }
      ASSERT_EQ(Feed(bad), 0);
    }
  }
}

}  // namespace
