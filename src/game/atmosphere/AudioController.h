#pragma once
// The game scene's sound service: a 2D effect source, a movable 3D effect source and the
// music player. Devices play their one-shots and single loops through it. Every caller
// checks Instance first: a scene without the service is silent, never broken.
#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"

namespace hw {
class AudioSource;
}

class AudioController : public hw::Component {
 public:
  static inline hw::Static<AudioController*> Instance{nullptr};
  // While set, smooth track changes are ignored (a pursuit holds its track). Cleared by the
  // end of a pursuit, and when the scene goes: a game left mid-chase must not keep the next
  // one's music stuck.
  static inline hw::Static<bool> dontChangeTracks{"AudioController.dontChangeTracks", false};

  hw::AudioSource* Source_2D = nullptr;    // child "AudioSource_2D"
  hw::AudioSource* Source_3D = nullptr;    // child "AudioSource_3D"
  hw::AudioSource* musicPlayer = nullptr;  // child "MusicPlayer", looping
  hw::AudioClipRef mainTheme, darkTheme, pursuitTheme;

  // Moves the 3D source to the position and plays the clip once there (no clip: only moves).
  void Play3DSoundOneShoot(const hw::AudioClipRef& clip, const glm::vec3& position);
  void Play2DSoundOneShoot(const hw::AudioClipRef& clip);
  // Starts the clip on the 2D source unless that source is already playing.
  void Play2DSoundLoopStart(const hw::AudioClipRef& clip);
  void Stop2DSound();
  // For now a plain switch of the music clip; the fades come with the music rules.
  void PlayMusicSmoothChangeTrack(const hw::AudioClipRef& clip);

  void OnCreate() override;
};
