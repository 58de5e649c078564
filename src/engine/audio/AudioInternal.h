#pragma once
// Shared by the audio files only: the device and the list of live sources and listeners.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"

#include <AL/alc.h>

namespace hw {

class AudioSystem {
 public:
  static AudioSystem& Get();

  // Lazily opens the device the first time anything needs audio.
  void EnsureInit();
  bool Init(AudioMode mode);
  void Shutdown();
  bool DeviceOpen() const { return device != nullptr; }

  void Update(float dt);

  // Sources.
  void Add(AudioSource* s) { sources.push_back(s); }
  void Remove(AudioSource* s);
  void Start(AudioSource& s, AudioSource::Voice& v, bool isMain);
  void Stop(AudioSource& s, AudioSource::Voice& v, bool isMain);
  void SetPaused(AudioSource& s, bool paused);
  void ReleaseDevice(AudioSource& s);

  // Listeners, in the order they were last enabled.
  void AddListener(AudioListener* l);
  void RemoveListener(AudioListener* l);
  void ListenerEnabled(AudioListener* l);
  AudioListener* Active() const;
  // Where the sounds are heard from: the active listener, else the main camera, else none.
  const Transform* Ears() const;

  // Clips' device buffers.
  uint32_t MakeBuffer(const AudioClip& clip);
  void DeleteBuffer(uint32_t buffer);

  bool initialized = false;
  uint32_t generation = 1;  // bumped when the device closes: older device ids are void
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::string deviceName;
  float master = 1.0f;
  std::vector<AudioSource*> sources;
  std::vector<AudioListener*> listeners;

  struct Pose {
    glm::vec3 position{0.0f};
    glm::vec3 forward{0, 0, 1};
    glm::vec3 up{0, 1, 0};
  };
  Pose ListenerPose() const;

 private:
  float Attenuation(const AudioSource& s, const Pose& listener) const;
  void Apply(AudioSource& s, AudioSource::Voice& v, bool isMain, float atten);
  uint32_t MainSource(AudioSource& s);
  uint32_t PoolSource();
  void ReleasePoolSource(uint32_t id);
  struct PoolEntry {
    uint32_t id;
    bool owned;  // a one-shot is using it
  };
  std::vector<PoolEntry> pool_;  // device sources for one-shots, oldest first
};

}  // namespace hw
