#include "engine/sky/AmbienceSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/scene/Registry.h"

namespace hw {

HW_COMPONENT(AmbienceSource) {
  t.Field("fromHour", &AmbienceSource::fromHour)
      .Range(0, 24)
      .Field("toHour", &AmbienceSource::toHour)
      .Range(0, 24)
      .Field("fadeHours", &AmbienceSource::fadeHours)
      .Range(0, 12)
      .Field("volume", &AmbienceSource::volume)
      .ExposeGetter("heardVolume", [](const AmbienceSource& a) { return a.HeardVolume(); });
}

const std::vector<AmbienceSource*>& AmbienceSource::All() { return all_.Items(); }

float AmbienceSource::Weight(float hour) const {
  // Hours into the window and left of it, going round midnight where it spans it.
  // 0..24 (or equal hours) is the whole day.
  float span = toHour - fromHour;
  if (span <= 0.0f) span += 24.0f;
  const float into = std::fmod(std::fmod(hour - fromHour, 24.0f) + 24.0f, 24.0f);
  if (into > span) return 0.0f;
  const float edge = std::min(into, span - into);
  if (fadeHours <= 0.0f) return 1.0f;
  return std::clamp(edge / fadeHours, 0.0f, 1.0f);
}

float AmbienceSource::HeardVolume() const { return std::clamp(volume, 0.0f, 1.0f) * weight_; }

void AmbienceSource::ApplyHour(float hour) {
  weight_ = Weight(hour);
  if (!source_) return;
  const float v = HeardVolume();
  source_->SetVolume(v);
  if (v > 0.0f) {
    if (!source_->IsClipPlaying() && source_->clip) source_->Play();
  } else if (source_->IsClipPlaying()) {
    source_->Stop();  // out of its hours or muted: no voice kept for silence
  }
}

void AmbienceSource::OnCreate() { source_ = GetComponent<AudioSource>(); }
void AmbienceSource::OnEnable() { all_.Add(this, slot_); }
void AmbienceSource::OnDisable() { all_.Remove(slot_); }

}  // namespace hw
