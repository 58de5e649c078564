#pragma once
// Uniform random numbers from PCG32 (O'Neill's permuted congruential generator)
// with our own range maths, so a seed gives the same numbers on every compiler,
// standard library and platform. The global stream starts from a fixed seed: a
// run is repeatable unless someone calls Seed().
//
// Static calls use the global stream (main thread only). A module that wants its
// own stream keeps an instance: `Random rng(seed); rng.NextInt(0, 10);` (C++
// cannot give a static and a member function the same signature, hence Next*).
#include <cstdint>

namespace hw {

class Random {
 public:
  static constexpr uint64_t kDefaultSeed = 0x4857'5744'0000'0001ull;

  constexpr explicit Random(uint64_t seed = kDefaultSeed, uint64_t stream = 0) { Reseed(seed, stream); }

  constexpr void Reseed(uint64_t seed, uint64_t stream = 0) {
    state = 0;
    inc = (stream << 1) | 1u;
    NextU32();
    state += seed;
    NextU32();
  }

  constexpr uint32_t NextU32() {
    uint64_t old = state;
    state = old * 6364136223846793005ull + inc;
    uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }

  // Uniform in [0, bound) without modulo bias; 0 when bound is 0.
  uint32_t NextBelow(uint32_t bound);
  // Uniform in [minInclusive, maxExclusive); minInclusive when maxExclusive <= minInclusive.
  int NextInt(int minInclusive, int maxExclusive);
  // Uniform in [min, max], both ends included (in either order of the arguments).
  float NextFloat(float min, float max);
  // Uniform in [0, 1], both ends included, on a grid of 2^-24.
  float NextValue();

  // The global stream.
  static void Seed(uint64_t seed);
  static uint64_t CurrentSeed();
  // Counts Seed() calls, so derived streams know when to start over.
  static uint64_t SeedEpoch();
  static int Range(int minInclusive, int maxExclusive);
  static float Range(float min, float max);
  static float Value();
  static Random& Global();

 private:
  uint64_t state = 0;
  uint64_t inc = 1;
};

}  // namespace hw
