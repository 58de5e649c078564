/*
 * Builds a complete WAV file in a string: samples are turned into little-endian bytes first,
 * because the header in front of them has to state their size. The tone helper goes through the
 * same builder with a fixed sine, so tests can get a valid clip without touching the disk.
 */
#pragma once
// Builds WAV files in memory for the audio tests.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hw::test {

inline void Put16(std::string& s, uint16_t v) {
  s.push_back(char(v & 0xff));
  s.push_back(char(v >> 8));
}
inline void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}

// A WAV whose sample i of channel c is value(i, c) in -1..1.
template <class F>
std::string MakeWav(int channels, int rate, int bits, int frames, F value, bool asFloat = false) {
  std::string data;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      double v = value(i, c);
      if (asFloat) {
        float f = float(v);
        uint32_t u;
        std::memcpy(&u, &f, 4);
        Put32(data, u);
      } else if (bits == 8) {
        // 8-bit samples are unsigned around 128: -1 becomes 1, 0 becomes 128 and 1 becomes 255.
        data.push_back(char(uint8_t(std::lround(v * 127.0) + 128)));
      } else if (bits == 16) {
        Put16(data, uint16_t(int16_t(std::lround(v * 32767.0))));
      } else if (bits == 24) {
        int32_t x = int32_t(std::lround(v * 8388607.0));
        for (int b = 0; b < 3; ++b) data.push_back(char((x >> (8 * b)) & 0xff));
      }
    }
  std::string s = "RIFF";
  // Counts what follows this field: 36 bytes of tags and headers plus the samples.
  Put32(s, uint32_t(4 + 8 + 16 + 8 + data.size()));
  s += "WAVE";
  s += "fmt ";
  Put32(s, 16);
  // Float samples take 4 bytes whatever bits says, so callers of asFloat must pass 32 for the
  // header to agree.
  Put16(s, asFloat ? 3 : 1);
  Put16(s, uint16_t(channels));
  Put32(s, uint32_t(rate));
  Put32(s, uint32_t(rate * channels * bits / 8));
  Put16(s, uint16_t(channels * bits / 8));
  Put16(s, uint16_t(bits));
  s += "data";
  Put32(s, uint32_t(data.size()));
  s += data;
  return s;
}

// A mono 16-bit clip of the given length.
inline std::string ToneWav(float seconds, int rate = 22050) {
  int frames = int(std::lround(seconds * float(rate)));
  return MakeWav(1, rate, 16, frames, [rate](int i, int) { return 0.5 * std::sin(2.0 * M_PI * 440.0 * i / rate); });
}

}  // namespace hw::test
