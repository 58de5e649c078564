/*
 * Turns WAV or OGG Vorbis bytes into interleaved 16-bit samples and shares the resulting clips
 * through one process-wide map. Load and the scene codec check a path with SafeRelative, then go
 * through LoadCached, which reads the file and calls Decode; LoadFile goes to Decode directly and
 * leaves the map alone. The decoders report failure by returning false and filling an optional
 * error string. Device buffers come later, on first request, and are tied to the audio system's
 * generation number, so one made for a closed device is neither played nor deleted.
 */
#include "engine/audio/AudioClip.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>
#undef STB_VORBIS_HEADER_ONLY

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "engine/audio/AudioInternal.h"
#include "engine/storage/File.h"
#include "engine/storage/Paths.h"
#include "engine/system/Log.h"

namespace hw {

namespace {

constexpr int kMaxFrequency = 384000;
constexpr size_t kMaxSamples = size_t(1) << 28;  // 256 M samples: no clip of ours comes close

// The mutex guards the map. The map holds strong references, so a clip outlives its last user
// until ClearCache.
struct Cache {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips;  // by full path
};

Cache& TheCache() {
  static Cache* c = new Cache();  // never destroyed: clips may die after other statics
  return *c;
}

// Built byte by byte, so it works at unaligned addresses and on hosts of either byte order.
uint32_t Le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

bool Fail(std::string* error, std::string msg) {
  if (error) *error = std::move(msg);
  return false;
}

// RIFF WAVE: the fmt and data chunks, in any order with any others between.
bool DecodeWav(std::string_view bytes, std::vector<int16_t>& out, int& channels, int& rate, std::string* error) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  if (n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
    return Fail(error, "not a RIFF WAVE file");
  int format = 0, bits = 0;
  channels = 0;
  rate = 0;
  const unsigned char* data = nullptr;
  size_t dataSize = 0;
  size_t pos = 12;
  // The condition keeps the 8-byte chunk header readable and the subtraction for avail from
  // wrapping below zero.
  while (pos + 8 <= n) {
    const unsigned char* c = b + pos;
    // This size is only what the file claims; avail is what is really there, so reads are bounded
    // by avail.
    size_t size = Le32(c + 4);
    size_t body = pos + 8;
    size_t avail = n - body;
    if (std::memcmp(c, "fmt ", 4) == 0) {
      if (size < 16 || avail < 16) return Fail(error, "fmt chunk too short");
      format = Le16(c + 8);
      channels = Le16(c + 10);
      rate = int(Le32(c + 12));
      bits = Le16(c + 22);
      // The sub-format starts 24 bytes into the chunk body, 32 from the chunk header, so its first
      // two bytes need a body of at least 26.
      if (format == 0xFFFE && size >= 26 && avail >= 26) format = Le16(c + 32);  // extensible: sub-format
    } else if (std::memcmp(c, "data", 4) == 0) {
      data = b + body;
      dataSize = std::min(size, avail);  // a cut-off file keeps what it has
    }
    if (size > avail) break;
    // A 5-byte chunk at 12 has its body at 20 and the next header at 26, not 25.
    pos = body + size + (size & 1);  // chunks are padded to even sizes
  }
  if (!rate && !channels) return Fail(error, "no fmt chunk");
  if (!data) return Fail(error, "no data chunk");
  if (channels < 1 || channels > 2) return Fail(error, "unsupported channel count " + std::to_string(channels));
  if (rate < 1 || rate > kMaxFrequency) return Fail(error, "unsupported sample rate " + std::to_string(rate));
  bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  bool flt = format == 3 && bits == 32;
  if (!pcm && !flt)
    return Fail(error, "unsupported sample format " + std::to_string(format) + "/" + std::to_string(bits) + " bits");
  size_t bytesPer = size_t(bits / 8);
  size_t count = dataSize / bytesPer;
  // Drops a trailing half frame: 7 bytes of 16-bit stereo give 3 samples, and 3 % 2 leaves 2, one
  // whole frame.
  count -= count % size_t(channels);
  if (count > kMaxSamples) return Fail(error, "clip too long");
  out.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* p = data + i * bytesPer;
    int16_t v = 0;
    if (flt) {
      float f;
      // Copied rather than cast, since the sample may lie at an unaligned address.
      std::memcpy(&f, p, 4);
      // Only NaN differs from itself. It would pass through the clamp, and converting it to an
      // integer is undefined.
      if (!(f == f)) f = 0.0f;
      f = std::clamp(f, -1.0f, 1.0f);
      v = int16_t(f * 32767.0f);
    } else if (bits == 8) {
      // 8-bit WAV is unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
      // 32512.
      v = int16_t((int(p[0]) - 128) << 8);
    } else {
      // Starts at byte 0 for 16-bit, 1 for 24-bit and 2 for 32-bit; the lower bytes are cut off,
      // not rounded.
      v = int16_t(Le16(p + bytesPer - 2));  // the two most significant bytes
    }
    out[i] = v;
  }
  return true;
}

// Decodes the whole stream at once. stb_vorbis allocates the sample array with malloc, so every
// path after the call has to free it.
bool DecodeOgg(std::string_view bytes, std::vector<int16_t>& out, int& channels, int& rate, std::string* error) {
  if (bytes.size() > size_t(INT32_MAX)) return Fail(error, "file too large");
  short* samples = nullptr;
  int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()),
                                        &channels, &rate, &samples);
  if (frames < 0 || !samples) {
    std::free(samples);
    return Fail(error, "not a readable OGG Vorbis stream");
  }
  if (channels < 1 || channels > 2 || rate < 1 || rate > kMaxFrequency) {
    std::free(samples);
    return Fail(error, "unsupported OGG layout");
  }
  // The returned count is per channel, hence the multiplication.
  out.assign(samples, samples + size_t(frames) * size_t(channels));
  std::free(samples);
  return true;
}

// Data-relative paths only: nothing authored may reach outside the data folder.
bool SafeRelative(std::string_view p) {
  if (p.empty() || p.front() == '/' || p.front() == '\\' || p.find(':') != std::string_view::npos) return false;
  size_t start = 0;
  // Checks each part between slashes of either kind. Only a part that is exactly two dots is
  // refused: "a/../b" fails, "a/..b" passes.
  while (start <= p.size()) {
    size_t end = p.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = p.size();
    if (p.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// The full path finds the entry; key only names a clip loaded for the first time, so a hit keeps
// its earlier name. Failures are not stored, and the next call tries the file again.
std::shared_ptr<AudioClip> LoadCached(const std::string& key, const std::string& rawPath, std::string* error) {
  // One entry per file, however the path was spelled.
  const std::string fullPath = std::filesystem::path(rawPath).lexically_normal().string();
  Cache& c = TheCache();
  {
    std::lock_guard lock(c.mutex);
    auto it = c.clips.find(fullPath);
    if (it != c.clips.end()) return it->second;
  }
  // Reading and decoding run without the lock, so a slow file does not hold up other lookups.
  auto bytes = File::ReadData(fullPath);
  if (!bytes) {
    if (error) *error = "cannot read " + fullPath;
    return nullptr;
  }
  auto clip = AudioClip::Decode(key, *bytes, error);
  if (!clip) return nullptr;
  std::lock_guard lock(c.mutex);
  // Another thread may have stored the same file meanwhile. emplace then keeps the first clip, and
  // both callers get that one.
  auto [it, fresh] = c.clips.emplace(fullPath, clip);
  return it->second;
}

}  // namespace

AudioClip::AudioClip(std::string n, std::vector<int16_t> samples, int channels, int frequency)
    : name(std::move(n)), samples_(std::move(samples)), channels_(channels), frequency_(frequency) {}

// Ids from an older generation died with their device; the same number may now belong to another
// buffer.
AudioClip::~AudioClip() {
  AudioSystem& a = AudioSystem::Get();
  if (buffer_ && bufferGeneration_ == a.generation) a.DeleteBuffer(buffer_);
}

// Makes the buffer again after the device was closed and reopened. A result of 0 is not kept as
// final: the next call tries again.
uint32_t AudioClip::DeviceBuffer() const {
  AudioSystem& a = AudioSystem::Get();
  if (!a.DeviceOpen()) return 0;
  if (!buffer_ || bufferGeneration_ != a.generation) {
    buffer_ = a.MakeBuffer(*this);
    bufferGeneration_ = a.generation;
  }
  return buffer_;
}

std::shared_ptr<AudioClip> AudioClip::Decode(std::string n, std::string_view bytes, std::string* error) {
  std::vector<int16_t> samples;
  int channels = 0, rate = 0;
  bool ok = false;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
    ok = DecodeOgg(bytes, samples, channels, rate, error);
  else
    ok = DecodeWav(bytes, samples, channels, rate, error);
  if (!ok) return nullptr;
  return std::make_shared<AudioClip>(std::move(n), std::move(samples), channels, rate);
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& path, std::string* error) {
  auto bytes = File::ReadData(path);
  if (!bytes) {
    if (error) *error = "cannot read " + path;
    return nullptr;
  }
  return Decode(path, *bytes, error);
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view rel) {
  if (!SafeRelative(rel)) {
    LogWarning("AudioClip: refused path outside the data folder: " + std::string(rel));
    return nullptr;
  }
  std::string err;
  std::string key(rel);
  auto clip = LoadCached(key, File::Join(Paths::DataPath(), key), &err);
  if (!clip) LogWarning("AudioClip: " + key + ": " + err);
  return clip;
}

// Clips nobody else holds are destroyed here, while the mutex is held.
void AudioClip::ClearCache() {
  Cache& c = TheCache();
  std::lock_guard lock(c.mutex);
  c.clips.clear();
}

size_t AudioClip::CacheSize() {
  Cache& c = TheCache();
  std::lock_guard lock(c.mutex);
  return c.clips.size();
}

// Both the bare word null and an empty string bind to no clip. A malformed value or refused path
// leaves out as it was, but a failed load has already set it to null.
bool FieldCodec<std::shared_ptr<AudioClip>>::Bind(std::shared_ptr<AudioClip>& out, const SceneValue& v,
                                                  BindContext& ctx, std::string& err) {
  if (v.isList || v.atoms.size() != 1) {
    err = "expected a clip path \"audio/...\" or null, got " + v.Describe();
    return false;
  }
  const SceneAtom& a = v.atoms[0];
  if (a.kind == SceneAtom::Kind::Ident && a.text == "null") {
    out = nullptr;
    return true;
  }
  if (a.kind != SceneAtom::Kind::String) {
    err = "expected a clip path \"audio/...\" or null, got " + v.Describe();
    return false;
  }
  if (a.text.empty()) {
    out = nullptr;
    return true;
  }
  if (!SafeRelative(a.text)) {
    err = "clip path must stay inside the data folder: \"" + a.text + "\"";
    return false;
  }
  std::string e;
  out = LoadCached(a.text, ctx.AssetPath(a.text), &e);
  if (!out) {
    err = "clip \"" + a.text + "\": " + e;
    return false;
  }
  return true;
}

// Writes the name the clip was first loaded under, which may be spelled differently from the path
// this field was bound with.
StateValue FieldCodec<std::shared_ptr<AudioClip>>::Read(const std::shared_ptr<AudioClip>& c) {
  return c ? StateValue::String(c->name) : StateValue::Null();
}

}  // namespace hw
