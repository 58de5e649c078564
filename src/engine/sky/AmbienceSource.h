#pragma once
// A sound of a part of the day (birds by day, crickets at night, wind): an audio source on
// the same object that the scene's SkyController plays during its hours, fading in and out
// at their edges, at `volume` times that weight. The source should loop.
//
// Owners of the mix set `volume` (the effects volume, or 0 to mute it); the hours and the
// fade are authored.
#include "engine/scene/Component.h"
#include "engine/scene/InstanceList.h"

namespace hw {

class AudioSource;

class AmbienceSource : public Component {
 public:
  float fromHour = 6.0f;   // 0..24: heard from here...
  float toHour = 20.0f;    // ...until here; fromHour > toHour spans midnight, 0 to 24 is all day
  float fadeHours = 0.5f;  // fades in after fromHour and out before toHour
  float volume = 1.0f;     // 0..1, set by whoever mixes the sound

  // How much of it is heard at an hour, 0..1, from the hours and the fade.
  float Weight(float hour) const;
  // The source's volume now: volume × the weight at the last hour applied.
  float HeardVolume() const;
  // Plays, fades or stops the source for the hour.
  void ApplyHour(float hour);
  AudioSource* Source() const { return source_; }

  // The enabled ambience sources on active objects (no set order).
  static const std::vector<AmbienceSource*>& All();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  static inline InstanceList<AmbienceSource> all_;
  InstanceSlot slot_;
  AudioSource* source_ = nullptr;
  float weight_ = 0.0f;
};

}  // namespace hw
