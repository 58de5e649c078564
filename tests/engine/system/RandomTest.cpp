/*
 * Checks a seeded generator in its two forms: separate Random objects, each with its own state,
 * and static calls that draw from one global stream. Exact sequences are compared first, then the
 * edges of the ranges, then the spread of the results. Tests whose outcome depends on the global
 * stream seed it first, because earlier tests have moved it on. The statistical limits are paired
 * with fixed seeds, so a change in how draws are turned into ranges can move a result across a
 * limit.
 */
#include "engine/system/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

using hw::Random;

namespace {

// The published PCG32 reference: pcg32_srandom(42, 54), first six outputs. Pins
// the generator, so a seed means the same numbers everywhere.
TEST(Random, MatchesThePcg32ReferenceOutput) {
  Random rng(42, 54);
  const uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
  for (uint32_t e : expected) EXPECT_EQ(rng.NextU32(), e);
}

TEST(Random, TheSameSeedGivesTheSameSequence) {
  auto draw = [] {
    std::vector<double> out;
    for (int i = 0; i < 100; ++i) {
      out.push_back(Random::Range(0, 1000));
      out.push_back(Random::Range(-2.0f, 3.0f));
      out.push_back(Random::Value());
    }
    // Floats widen to double exactly, so whole vectors can be compared with == and mixed int and
    // float draws are checked in one sequence.
    return out;
  };
  Random::Seed(7);
  std::vector<double> first = draw();
  Random::Seed(7);
  EXPECT_EQ(draw(), first);
  Random::Seed(8);
  EXPECT_NE(draw(), first);

  Random a(123), b(123), c(124);
  int same = 0, differ = 0;
  for (int i = 0; i < 100; ++i) {
    int x = a.NextInt(0, 1 << 30);
    same += x == b.NextInt(0, 1 << 30);
    // Two unrelated draws from 2^30 values almost never agree, so more than 95 differences leaves
    // ample room for chance.
    differ += x != c.NextInt(0, 1 << 30);
  }
  EXPECT_EQ(same, 100);
  EXPECT_GT(differ, 95);
}

TEST(Random, AnUnseededRunIsRepeatable) {
  Random fresh;  // the same default seed as the global stream at start-up
  Random::Seed(Random::kDefaultSeed);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::Range(0, 1 << 20), fresh.NextInt(0, 1 << 20));
}

TEST(Random, IntRangeIsHalfOpen) {
  struct Case {
    int min, max;
  };
  const Case cases[] = {{0, 1}, {0, 2}, {1, 10}, {-5, 5}, {-3, -1}, {INT_MAX - 3, INT_MAX}, {INT_MIN, INT_MIN + 3}};
  Random rng(1);
  for (const Case& c : cases) {
    int64_t span = int64_t(c.max) - c.min;
    std::vector<int> seen(size_t(span), 0);
    // The widest span is 10, so the odds of missing a given value in 2000 draws are about
    // 0.9^2000. A zero count means the value cannot be reached.
    for (int i = 0; i < 2000; ++i) {
      int v = rng.NextInt(c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.max) << "max is never returned";
      ++seen[size_t(int64_t(v) - c.min)];
    }
    for (int64_t k = 0; k < span; ++k) EXPECT_GT(seen[size_t(k)], 0) << c.min + k << " never came out";
  }
}

// Reversed int bounds are not swapped: {10, 3} gives 10. NextFloat differs, taking its ends in
// either order.
TEST(Random, IntRangeThatIsEmptyGivesMin) {
  const std::pair<int, int> cases[] = {{10, 10}, {10, 3}, {0, INT_MIN}, {INT_MAX, INT_MAX}, {-4, -4}};
  for (auto [min, max] : cases) {
    EXPECT_EQ(Random::Range(min, max), min);
    EXPECT_EQ(Random(5).NextInt(min, max), min);
  }
}

TEST(Random, TheWidestIntRangesStayInside) {
  Random rng(3);
  for (int i = 0; i < 10000; ++i) {
    // The span is 2^32 - 1, too wide for an int. Only the upper bound is asserted, as no int lies
    // below INT_MIN.
    int v = rng.NextInt(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
  }
}

// With a span of 3 * 2^30, taking a 32-bit draw modulo the span would put half of
// the results into the first third.
TEST(Random, LargeSpansAreNotBiased) {
  Random rng(11);
  const int64_t span = 3ll << 30;
  const int min = INT_MIN;
  // The sum is done in 64 bits because the span exceeds an int: -2^31 + 3 * 2^30 = 2^30, which
  // fits again.
  const int max = int(min + span);
  int firstThird = 0;
  const int n = 30000;
  for (int i = 0; i < n; ++i) firstThird += rng.NextInt(min, max) < min + (1ll << 30);
  EXPECT_NEAR(double(firstThird) / n, 1.0 / 3.0, 0.02);
}

TEST(Random, FloatRangeIsClosedAndInside) {
  struct Case {
    float min, max;
  };
  // The width of {-3.4e38, 3.4e38} overflows a float, hence the isfinite check below. For {5, 5}
  // the tolerance is zero, so each draw must be exactly 5.
  const Case cases[] = {{3.0f, 10.0f}, {45.0f, 90.0f}, {-1.0f, 1.0f}, {0.0f, 1e-6f}, {10.0f, 3.0f},
                        {-3.4e38f, 3.4e38f}, {1e-30f, 1e30f}, {5.0f, 5.0f}};
  Random rng(2);
  for (const Case& c : cases) {
    float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
    // Each extreme starts at the opposite end, so the draws themselves have to pull it across.
    float seenLo = hi, seenHi = lo;
    for (int i = 0; i < 5000; ++i) {
      float v = rng.NextFloat(c.min, c.max);
      ASSERT_TRUE(std::isfinite(v));
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      seenLo = std::min(seenLo, v);
      seenHi = std::max(seenHi, v);
    }
    // The draws fill the range from end to end.
    EXPECT_LE(double(seenLo) - lo, (double(hi) - lo) * 0.01) << c.min << ".." << c.max;
    EXPECT_LE(hi - double(seenHi), (double(hi) - lo) * 0.01) << c.min << ".." << c.max;
  }
}

// Chi-square against the uniform distribution; 99.9% quantiles, fixed seeds, so
// the outcome is the same on every run.
double ChiSquare(const std::vector<int>& counts, int total) {
  // With 40000 draws in two bins, 20000 are expected in each. Counts of 20100 and 19900 give 0.5 +
  // 0.5 = 1.
  double expected = double(total) / double(counts.size());
  double chi = 0;
  for (int c : counts) chi += (c - expected) * (c - expected) / expected;
  return chi;
}

TEST(Random, IntsAreUniform) {
  struct Case {
    int min, max;
    double limit;  // chi-square quantile 0.999 for (max - min - 1) degrees of freedom
  };
  const Case cases[] = {{0, 2, 10.83}, {0, 6, 20.52}, {-3, 7, 27.88}, {0, 10, 27.88}, {1, 101, 148.2}};
  for (const Case& c : cases) {
    Random rng(uint64_t(c.max) * 31 + 5);
    std::vector<int> counts(size_t(c.max - c.min), 0);
    const int n = 20000 * int(counts.size());
    for (int i = 0; i < n; ++i) ++counts[size_t(rng.NextInt(c.min, c.max) - c.min)];
    EXPECT_LT(ChiSquare(counts, n), c.limit) << c.min << ".." << c.max;
  }
}

TEST(Random, FloatsAreUniform) {
  const float ranges[][2] = {{0.0f, 1.0f}, {3.0f, 10.0f}, {-90.0f, 45.0f}};
  for (const auto& r : ranges) {
    Random rng(99);
    std::vector<int> counts(20, 0);
    const int n = 200000;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      float v = rng.NextFloat(r[0], r[1]);
      sum += v;
      // In 3..10, 6.5 falls in bin 3.5 / 7 * 20 = 10. The top end itself gives 20, one past the
      // last bin, so it is clamped to 19.
      size_t bin = size_t((double(v) - r[0]) / (double(r[1]) - r[0]) * 20.0);
      ++counts[std::min<size_t>(bin, 19)];
    }
    EXPECT_LT(ChiSquare(counts, n), 43.82) << r[0] << ".." << r[1];  // 19 degrees of freedom
    EXPECT_NEAR(sum / n, (r[0] + r[1]) / 2.0, (r[1] - r[0]) * 0.005);
  }
}

TEST(Random, ValueIsInTheUnitInterval) {
  Random::Seed(17);
  double sum = 0;
  for (int i = 0; i < 100000; ++i) {
    float v = Random::Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    sum += v;
  }
  EXPECT_NEAR(sum / 100000, 0.5, 0.005);
}

}  // namespace
