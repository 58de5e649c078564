// The generated clips in data/audio: each one listed, readable, of the agreed format and
// length, and clearly unlike the others.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "engine/audio/AudioClip.h"
#include "engine/storage/File.h"

namespace hw {
namespace {

namespace fs = std::filesystem;

fs::path AudioDir() { return fs::path(HW_SOURCE_DATA_DIR) / "audio"; }

struct Listed {
  double seconds;
  bool looped;
};

// Reads the rows shaped like | `step_1.wav` | 0.25 | no |, which gives step_1.wav the entry {0.25,
// false}. Lines of another shape are skipped, and a file that can't be opened gives an empty
// table. The map keeps the names sorted, which the comparison with WavFiles() relies on.
std::map<std::string, Listed> ReadmeTable() {
  std::map<std::string, Listed> out;
  std::ifstream f(AudioDir() / "README.md");
  std::string line;
  std::regex row(R"(^\| `([a-z0-9_]+\.wav)` \| ([0-9.]+) \| (yes|no) \|)");
  std::smatch m;
  while (std::getline(f, line))
    if (std::regex_search(line, m, row)) out[m[1]] = {std::stod(m[2]), m[3] == "yes"};
  return out;
}

std::vector<std::string> WavFiles() {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(AudioDir()))
    if (e.path().extension() == ".wav") names.push_back(e.path().filename().string());
  // A directory is walked in no set order; sorting gives the same order as the keys of the table.
  std::sort(names.begin(), names.end());
  return names;
}

// A few numbers that tell sounds apart by ear: length, loudness, pitchiness, brightness and
// the shape of the envelope.
std::vector<double> Features(const AudioClip& c) {
  const auto& s = c.Samples();
  double e = 0, d = 0;
  size_t zc = 0;
  // Gathers the energy e, the energy d of the steps between neighbouring samples, and the number
  // of sign changes zc.
  for (size_t i = 0; i < s.size(); ++i) {
    double x = s[i] / 32768.0;
    e += x * x;
    if (i) {
      double p = s[i - 1] / 32768.0;
      d += (x - p) * (x - p);
      if ((x >= 0) != (p >= 0)) ++zc;
    }
  }
  // The envelope is the RMS of 10 ms frames, 220 samples at 22050 Hz. A last frame that isn't full
  // is dropped, so a very short clip can leave the envelope empty; the divisors below are kept at
  // 1 or more for that case.
  const size_t frame = size_t(c.Frequency() / 100);
  std::vector<double> env;
  for (size_t i = 0; i + frame <= s.size(); i += frame) {
    double f = 0;
    for (size_t k = i; k < i + frame; ++k) f += double(s[k]) * s[k];
    env.push_back(std::sqrt(f / double(frame)));
  }
  double peak = env.empty() ? 0 : *std::max_element(env.begin(), env.end());
  size_t loud = size_t(std::count_if(env.begin(), env.end(), [&](double v) { return v > peak * 0.1; }));
  size_t at = size_t(std::max_element(env.begin(), env.end()) - env.begin());
  double n = double(std::max<size_t>(1, s.size()));
  // The scales make the six numbers comparable in one distance: twice the length, ten times the
  // power or twice the crossing rate each move about 1, and the two envelope shares run from 0 to
  // 2. The small constants keep the logarithms finite for a silent clip.
  return {std::log2(c.Length()),
          10.0 * std::log10(e / n + 1e-12) / 10.0,
          std::log2(double(zc) / c.Length() / 100.0 + 1e-3),
          0.5 * std::log2(d / (e + 1e-12) + 1e-6),
          2.0 * double(loud) / double(std::max<size_t>(1, env.size())),
          2.0 * double(at) / double(std::max<size_t>(1, env.size()))};
}

// Strips the extension and a numeric suffix, so step_1.wav and step_12.wav both give "step", while
// music_day.wav stays "music_day".
std::string Family(const std::string& file) {
  std::string stem = file.substr(0, file.size() - 4);
  size_t u = stem.find_last_of('_');
  // all_of is true for an empty range, so a name ending in '_' has to be ruled out first.
  if (u != std::string::npos && u + 1 < stem.size() &&
      std::all_of(stem.begin() + std::ptrdiff_t(u) + 1, stem.end(), ::isdigit))
    return stem.substr(0, u);
  return stem;
}

TEST(GeneratedClips, TheReadmeListsExactlyTheFilesThere) {
  auto table = ReadmeTable();
  auto files = WavFiles();
  ASSERT_GE(files.size(), 40u) << "run tools/gen_audio/gen_audio.sh";
  std::vector<std::string> listed;
  for (auto& [name, _] : table) listed.push_back(name);
  EXPECT_EQ(listed, files);
}

TEST(GeneratedClips, EveryClipIsShortMonoSixteenBitAt22050) {
  auto table = ReadmeTable();
  uintmax_t total = 0;
  for (const std::string& name : WavFiles()) {
    SCOPED_TRACE(name);
    std::string path = (AudioDir() / name).string();
    auto bytes = File::ReadAll(path);
    // The header fields read below lie within the first 44 bytes, so the size is checked before
    // any offset is used.
    ASSERT_TRUE(bytes && bytes->size() > 44);
    total += bytes->size();
    // The header as written: PCM, one channel, 22050 Hz, 16 bits.
    auto u16 = [&](size_t o) { return unsigned(uint8_t((*bytes)[o])) | unsigned(uint8_t((*bytes)[o + 1])) << 8; };
    EXPECT_EQ(u16(20), 1u);
    EXPECT_EQ(u16(22), 1u);
    // The rate is a 32-bit little-endian field, put together here from its two 16-bit halves.
    EXPECT_EQ(u16(24) | u16(26) << 16, 22050u);
    EXPECT_EQ(u16(34), 16u);

    std::string err;
    auto clip = AudioClip::LoadFile(path, &err);
    ASSERT_TRUE(clip) << err;
    bool music = name.starts_with("music_") || name.starts_with("ambience_");
    EXPECT_LE(clip->Length(), music ? 15.0f : 5.0f);
    EXPECT_GE(clip->Length(), music ? 5.0f : 0.05f);
    // Checked before the lookups below, because operator[] would quietly add an empty entry for an
    // unlisted name.
    ASSERT_TRUE(table.count(name));
    // The tolerance leaves room for seconds rounded to two decimals, which are off by at most
    // 0.005.
    EXPECT_NEAR(table[name].seconds, clip->Length(), 0.006);
    int peak = 0;
    // Widened to int first, since the magnitude of -32768 doesn't fit in 16 bits.
    for (int16_t s : clip->Samples()) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 32767 / 5) << "not near silent";
    EXPECT_LT(peak, 32767) << "not clipped";
    if (!table[name].looped) {
      // One-shots start and end at rest: no click when they start or stop.
      EXPECT_LT(std::abs(clip->Samples().front()), 200);
      EXPECT_LT(std::abs(clip->Samples().back()), 200);
    }
  }
  EXPECT_LT(total, uintmax_t(6) << 20) << "the whole folder stays a few MB";
}

TEST(GeneratedClips, LoopsJoinWithoutAJump) {
  for (auto& [name, listed] : ReadmeTable()) {
    if (!listed.looped) continue;
    auto clip = AudioClip::LoadFile((AudioDir() / name).string());
    ASSERT_TRUE(clip) << name;
    const auto& s = clip->Samples();
    // The step from the last sample back to the first is no bigger than the clip's own steps.
    int maxStep = 0;
    for (size_t i = 1; i < s.size(); ++i) maxStep = std::max(maxStep, std::abs(int(s[i]) - int(s[i - 1])));
    EXPECT_LE(std::abs(int(s.front()) - int(s.back())), maxStep) << name;
  }
}

TEST(GeneratedClips, DifferentSoundsSoundDifferent) {
  std::vector<std::pair<std::string, std::vector<double>>> f;
  for (const std::string& name : WavFiles()) {
    auto clip = AudioClip::LoadFile((AudioDir() / name).string());
    ASSERT_TRUE(clip) << name;
    f.emplace_back(name, Features(*clip));
  }
  double closest = 1e9;
  std::string pair;
  for (size_t i = 0; i < f.size(); ++i)
    for (size_t j = i + 1; j < f.size(); ++j) {
      double d = 0;
      for (size_t k = 0; k < f[i].second.size(); ++k) d += std::pow(f[i].second[k] - f[j].second[k], 2);
      d = std::sqrt(d);
      bool sameFamily = Family(f[i].first) == Family(f[j].first);
      // Numbered variants of one sound may be close and need merely differ; they are kept out of
      // the closest distance, which is held to the much larger limit of 0.2.
      if (sameFamily) {
        EXPECT_GT(d, 0.005) << f[i].first << " and " << f[j].first << " are copies";
      } else if (d < closest) {
        closest = d;
        pair = f[i].first + " / " + f[j].first;
      }
    }
  // Printed on success too, so the margin left above the limit can be seen.
  std::printf("closest pair of different sounds: %s (%.3f)\n", pair.c_str(), closest);
  EXPECT_GT(closest, 0.2) << pair;
}

}  // namespace
}  // namespace hw
