#pragma once
// A random stream of an object's own, from the run's seed and the object's name: what one
// object draws does not change what the others get, so adding a guard leaves the
// neighbour's walks as they were.
#include <cstdint>
#include <string_view>

#include "engine/system/Random.h"

inline hw::Random RandomStreamFor(std::string_view name) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (char c : name) h = (h ^ uint8_t(c)) * 1099511628211ull;
  return hw::Random(hw::Random::CurrentSeed(), h);
}
