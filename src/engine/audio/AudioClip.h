#pragma once
// A sound in memory: 16-bit samples, mono or stereo, from a WAV or OGG Vorbis file.
//
// Clips are shared and cached by their data-relative path, so every scene object that names
// "audio/step1.wav" plays the same samples. Scene files author a clip as that path string.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Registry.h"

namespace hw {

class AudioClip {
 public:
  AudioClip(std::string name, std::vector<int16_t> samples, int channels, int frequency);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  // A clip under the game's data folder ("audio/step1.wav"), loaded once and then shared.
  // Null (with one logged line) when the file is missing or unreadable, or when the path
  // leaves the data folder (absolute, or with a ".." part).
  static std::shared_ptr<AudioClip> Load(std::string_view dataRelativePath);
  // A clip from any file, not cached (tools and tests).
  static std::shared_ptr<AudioClip> LoadFile(const std::string& path, std::string* error = nullptr);
  // Decodes WAV (PCM 8/16/24/32-bit, float 32-bit) or OGG Vorbis bytes, told apart by content.
  static std::shared_ptr<AudioClip> Decode(std::string name, std::string_view bytes, std::string* error = nullptr);
  // Forgets the cached clips (those still referenced stay alive with their users).
  static void ClearCache();
  static size_t CacheSize();

  const std::string name;  // the path it was loaded by
  int Channels() const { return channels_; }
  int Frequency() const { return frequency_; }
  size_t SampleFrames() const { return channels_ > 0 ? samples_.size() / size_t(channels_) : 0; }
  float Length() const { return frequency_ > 0 ? float(SampleFrames()) / float(frequency_) : 0.0f; }
  const std::vector<int16_t>& Samples() const { return samples_; }  // interleaved

  // The device buffer, made on first use; 0 when audio runs silent.
  uint32_t DeviceBuffer() const;

 private:
  std::vector<int16_t> samples_;
  int channels_ = 1;
  int frequency_ = 22050;
  mutable uint32_t buffer_ = 0;
  mutable uint32_t bufferGeneration_ = 0;
};

using AudioClipRef = std::shared_ptr<AudioClip>;

// Scene files author a clip as its data-relative path: sound "audio/door_open.wav", or null.
template <> struct FieldCodec<std::shared_ptr<AudioClip>> {
  static bool Bind(std::shared_ptr<AudioClip>& out, const SceneValue& v, BindContext& ctx, std::string& err);
  static StateValue Read(const std::shared_ptr<AudioClip>& c);
};

}  // namespace hw
