/*
 * Ties a television's sound to the component's enabled state: enabling draws a clip and plays it,
 * disabling stops it. OnCreate remembers its frame so that an enable in that same frame stays
 * silent.
 */
#include "game/devices/TV_CONTROLLER.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/Registry.h"
#include "engine/storage/Settings.h"
#include "engine/system/Random.h"
#include "engine/tasks/Time.h"

HW_COMPONENT(TV_CONTROLLER) { t.Field("audioClips", &TV_CONTROLLER::audioClips); }

namespace {
float SfxVolume() { return hw::Settings::GetFloat("SFXVolume", 1.0f); }
}  // namespace

void TV_CONTROLLER::OnCreate() {
  audioSource = GetComponent<hw::AudioSource>();
  if (audioSource) audioSource->volume = SfxVolume();
  createdFrame_ = hw::Time::frameCount;
}

void TV_CONTROLLER::OnEnable() {
  // Not on the scene's first frame: a television that starts on stays quiet until switched.
  if (!audioSource || hw::Time::frameCount == createdFrame_ || audioClips.empty()) return;
  // Read again at each switch-on, so a volume changed since creation takes effect. The empty check
  // above guards the random index.
  audioSource->volume = SfxVolume();
  audioSource->clip = audioClips[size_t(hw::Random::Range(0, int(audioClips.size())))];
  audioSource->Play();
}

void TV_CONTROLLER::OnDisable() {
  if (audioSource) audioSource->Stop();
}
