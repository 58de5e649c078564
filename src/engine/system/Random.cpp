#include "engine/system/Random.h"

#include <algorithm>

namespace hw {
namespace {

// Constant-initialised: usable from any static initialiser.
constinit Random gGlobal(Random::kDefaultSeed);
constinit uint64_t gSeed = Random::kDefaultSeed;
constinit uint64_t gEpoch = 0;

}  // namespace

uint32_t Random::NextBelow(uint32_t bound) {
  if (bound == 0) return 0;
  // Lemire's multiply-shift: the high word of x * bound is uniform once the few
  // low words that would over-represent some results are rejected.
  uint64_t m = uint64_t(NextU32()) * bound;
  uint32_t low = uint32_t(m);
  if (low < bound) {
    uint32_t threshold = uint32_t(-bound) % bound;
    while (low < threshold) {
      m = uint64_t(NextU32()) * bound;
      low = uint32_t(m);
    }
  }
  return uint32_t(m >> 32);
}

int Random::NextInt(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  uint32_t span = uint32_t(int64_t(maxExclusive) - int64_t(minInclusive));
  return int(int64_t(minInclusive) + int64_t(NextBelow(span)));
}

float Random::NextValue() {
  // 2^24 + 1 grid points so that both 0 and 1 can come out, each step exact in a float.
  constexpr uint32_t kSteps = 1u << 24;
  return float(NextBelow(kSteps + 1)) * (1.0f / float(kSteps));
}

float Random::NextFloat(float min, float max) {
  float t = NextValue();
  // In double so that wide ranges (-FLT_MAX..FLT_MAX) do not overflow; the clamp
  // keeps rounding from stepping just outside the range.
  float v = float(double(min) + (double(max) - double(min)) * double(t));
  float lo = std::min(min, max), hi = std::max(min, max);
  return std::clamp(v, lo, hi);
}

void Random::Seed(uint64_t seed) {
  gGlobal.Reseed(seed);
  gSeed = seed;
  ++gEpoch;
}

uint64_t Random::CurrentSeed() { return gSeed; }
uint64_t Random::SeedEpoch() { return gEpoch; }
int Random::Range(int minInclusive, int maxExclusive) { return gGlobal.NextInt(minInclusive, maxExclusive); }
float Random::Range(float min, float max) { return gGlobal.NextFloat(min, max); }
float Random::Value() { return gGlobal.NextValue(); }
Random& Random::Global() { return gGlobal; }

}  // namespace hw
