#pragma once
// The game scene's sound service: a 2D effect source, a movable 3D effect source and the
// music player. Devices play their one-shots and single loops through it. Every caller
// checks Instance first: a scene without the service is silent, never broken.
//
// Music is one of three tracks. A change fades the player out, switches the clip and fades it
// in to the stored music volume; requests made while a change runs wait, and only the latest
// of them plays once it ends. The effects volume reaches the 2D and 3D sources, the player's
// and the neighbour's own sources and, divided, the sky's ambience sources. The stored volumes
// are applied when the scene starts and whenever GlobalSettings stores new ones.
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "engine/tasks/Task.h"

namespace hw {
class AudioSource;
class AmbienceSource;
}  // namespace hw

class AudioController : public hw::Component {
 public:
  static inline hw::Static<AudioController*> Instance{nullptr};
  // While set, smooth track changes are ignored (a pursuit holds its track). Cleared by the
  // end of a pursuit, and when the scene goes: a game left mid-chase must not keep the next
  // one's music stuck.
  static inline hw::Static<bool> dontChangeTracks{"AudioController.dontChangeTracks", false};

  hw::AudioSource* Source_2D = nullptr;     // child "AudioSource_2D"
  hw::AudioSource* Source_3D = nullptr;     // child "AudioSource_3D"; moved to each sound
  hw::AudioSource* playerSource = nullptr;  // the player's own source
  hw::AudioSource* musicPlayer = nullptr;   // child "MusicPlayer", looping
  hw::AudioSource* enemySource = nullptr;   // the neighbour's own source
  std::vector<hw::AmbienceSource*> ambienceSources;  // every one in the scene
  hw::AudioClipRef mainTheme, darkTheme, pursuitTheme;
  float ambienceVolumeDivider = 2.0f;  // ambience = effects volume / this
  float changeTrackSpeed = 1.0f;       // volume per second during fades
  bool inProcess = false;              // a smooth track change is running

  // ---- effects
  // Moves the 3D source to the position and plays the clip once there (no clip: only moves).
  void Play3DSoundOneShoot(const hw::AudioClipRef& clip, const glm::vec3& position);
  void Play2DSoundOneShoot(const hw::AudioClipRef& clip);
  // Starts the clip on the 2D source unless that source is already playing (dropped, not
  // queued: a caller that needs its loop stops the source first).
  void Play2DSoundLoopStart(const hw::AudioClipRef& clip);
  // The same on the 3D source, moved to the position first.
  void Play3DSoundLoopStart(const hw::AudioClipRef& clip, const glm::vec3& position);
  void Stop2DSound();
  void Stop3DSound();

  // ---- music
  // Stops the player, sets the clip and plays it at once.
  void PlayMusicQuick(const hw::AudioClipRef& clip);
  // Ignored while dontChangeTracks is set; otherwise a smooth change to the clip, or, while
  // one runs, this clip replaces any request waiting for it to end.
  void PlayMusicSmoothChangeTrack(const hw::AudioClipRef& clip);
  // Stops at once, or fades out first.
  void StopMusic(bool smooth);
  // The clip the music is playing or changing to (null when none).
  const hw::AudioClipRef& CurrentTrack() const { return currentTrack_; }
  // The clip waiting for the running change to end (null when none).
  const hw::AudioClipRef& WaitingTrack() const { return waitingTrack_; }

  // ---- volumes, 0..1
  void SetMusicVolume(float level);
  // The effect sources get level; every ambience source level / ambienceVolumeDivider.
  void SetSFXVolume(float level);
  // Every ambience source to 0 (entering the basement).
  void OffAmbienceVolume();
  // Every ambience source to the stored effects volume / ambienceVolumeDivider.
  void OnAmbienceVolume();

  void OnCreate() override;
  void OnStart() override;

  // dayStart and nightStart: the main track by day, the dark one at night.
  void ChangeToDayTrack();
  void ChangeToNightTrack();

 private:
  // The stored volumes onto every source.
  void ApplyStoredVolumes();
  float AmbienceLevel(float sfx) const;
  hw::Task ChangeTrackCor(hw::AudioClipRef clip);
  hw::Task WaitChangeCor(hw::AudioClipRef clip);
  hw::Task StopMusicSmoothCor();
  hw::Task StartTrackCor();

  float musicVolume_ = 1.0f;  // the stored music volume, as last applied
  float sfxVolume_ = 1.0f;    // the stored effects volume, as last applied
  hw::AudioClipRef currentTrack_, waitingTrack_;
};
