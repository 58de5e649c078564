#pragma once
// A sound emitter on a scene object, and the listener that hears them.
//
// A source plays its clip (Play, looping or not) and any number of overlapping one-shots
// (PlayOneShot). It follows its transform: 2D sounds (spatialBlend 0) are heard the same
// everywhere; 3D ones (spatialBlend 1) are panned from where they are and fade with distance
// between minDistance and maxDistance. A disabled or inactive source does not play, and
// disabling a source stops it.
#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

namespace hw {

enum class AudioRolloff {
  Logarithmic,  // full up to minDistance, then minDistance / distance, constant past maxDistance
  Linear,       // full up to minDistance, silent at maxDistance
};

class AudioSystem;

class AudioSource : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  AudioClipRef clip;
  float volume = 1.0f;      // 0..1: SetVolume clamps, and playback clamps a value set directly
  float pitch = 1.0f;       // playback speed, 0.05..4
  bool loop = false;
  bool playOnAwake = false; // play the clip whenever the source is enabled
  bool mute = false;
  float spatialBlend = 0.0f;  // 0 2D .. 1 3D
  float minDistance = 1.0f;
  float maxDistance = 50.0f;
  AudioRolloff rolloff = AudioRolloff::Logarithmic;

  // The clip from its start; restarts it when it already plays.
  void Play();
  // The clip once more, over whatever plays, at volume × volumeScale.
  void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1.0f);
  // Stops the clip and every one-shot.
  void Stop();
  void Pause();
  void UnPause();

  // The clip or any one-shot is playing.
  bool IsPlaying() const;
  bool IsClipPlaying() const { return main_.active && !paused_; }
  bool IsPaused() const { return paused_; }
  float Time() const { return main_.active ? main_.time : 0.0f; }  // seconds into the clip
  size_t OneShotCount() const { return oneShots_.size(); }
  void SetVolume(float v);
  float GetVolume() const;
  // The gain heard at the listener as of the last update: master × volume × roll-off.
  float HeardGain() const { return heardGain_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AudioSystem;
  // One playing sound.
  struct Voice {
    AudioClipRef clip;
    float time = 0.0f;
    float volumeScale = 1.0f;
    uint64_t startFrame = 0;  // the frame it started: no time passes for it in that frame
    uint32_t al = 0;          // the device's source, 0 when silent
    bool active = false;
  };
  bool CanPlay() const;
  void StartVoice(Voice& v);
  void StopVoice(Voice& v);

  Voice main_;
  std::vector<Voice> oneShots_;
  bool paused_ = false;
  float heardGain_ = 0.0f;
  uint32_t alMain_ = 0;
  uint32_t alGeneration_ = 0;
};

// The ears: put one on the active camera. Its transform gives the position and facing.
class AudioListener : public Component {
 public:
  AudioListener();
  ~AudioListener() override;
  void OnEnable() override;
};

}  // namespace hw
