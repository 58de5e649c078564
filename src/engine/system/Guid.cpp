/*
 * Formats 16 bytes from a private random stream as a version 4 GUID string. The generator and the
 * seed epoch it last followed are shared by callers, so both are touched only under the mutex; the
 * text is built after its release.
 */
#include "engine/system/Guid.h"

#include <mutex>

#include "engine/system/Random.h"

namespace hw {
namespace {

constexpr uint64_t kGuidStream = 0x6775'6964;  // "guid"

// splitmix64's finaliser, so the GUID stream's seed differs from the global one in every bit.
constexpr uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

std::mutex gMutex;
constinit Random gRng(Mix(Random::kDefaultSeed), kGuidStream);
uint64_t gEpoch = 0;

}  // namespace

std::string NewGuid() {
  unsigned char bytes[16];
  {
    std::lock_guard lock(gMutex);
    // Each Seed() call changes the epoch, so even seeding again with the same value restarts this
    // stream.
    if (gEpoch != Random::SeedEpoch()) {
      gEpoch = Random::SeedEpoch();
      gRng.Reseed(Mix(Random::CurrentSeed()), kGuidStream);
    }
    for (int i = 0; i < 16; i += 4) {
      uint32_t word = gRng.NextU32();
      // Shifting puts the low byte first whatever the machine's byte order: 0x11223344 gives 44 33
      // 22 11.
      for (int b = 0; b < 4; ++b) bytes[i + b] = static_cast<unsigned char>(word >> (8 * b));
    }
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0f]);
  }
  return out;
}

}  // namespace hw
