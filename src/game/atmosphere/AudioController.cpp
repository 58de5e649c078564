#include "game/atmosphere/AudioController.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"

HW_COMPONENT(AudioController) {
  t.Field("mainTheme", &AudioController::mainTheme)
      .Field("darkTheme", &AudioController::darkTheme)
      .Field("pursuitTheme", &AudioController::pursuitTheme);
}

namespace {
// The named child's source; a scene that lacks the child gets one, so every call has a
// source to play on.
hw::AudioSource* ChildSource(hw::Transform* parent, const char* name, float spatialBlend) {
  hw::Transform* child = parent->Find(name);
  if (!child) {
    child = hw::GameObject::Create(name, parent)->transform;
    child->gameObject->AddComponent<hw::AudioSource>()->spatialBlend = spatialBlend;
  }
  hw::AudioSource* s = child->gameObject->GetComponent<hw::AudioSource>();
  if (!s) {
    s = child->gameObject->AddComponent<hw::AudioSource>();
    s->spatialBlend = spatialBlend;
  }
  return s;
}
}  // namespace

void AudioController::OnCreate() {
  if (!hw::ClaimInstance(Instance, this)) return;
  Source_2D = ChildSource(transform, "AudioSource_2D", 0.0f);
  Source_3D = ChildSource(transform, "AudioSource_3D", 1.0f);
  musicPlayer = ChildSource(transform, "MusicPlayer", 0.0f);
  musicPlayer->loop = true;
}

void AudioController::Play3DSoundOneShoot(const hw::AudioClipRef& clip, const glm::vec3& position) {
  if (!Source_3D) return;
  Source_3D->transform->SetPosition(position);
  if (clip) Source_3D->PlayOneShot(clip);
}

void AudioController::Play2DSoundOneShoot(const hw::AudioClipRef& clip) {
  if (Source_2D && clip) Source_2D->PlayOneShot(clip);
}

void AudioController::Play2DSoundLoopStart(const hw::AudioClipRef& clip) {
  if (!Source_2D || Source_2D->IsPlaying()) return;
  Source_2D->clip = clip;
  Source_2D->Play();
}

void AudioController::Stop2DSound() {
  if (Source_2D) Source_2D->Stop();
}

void AudioController::PlayMusicSmoothChangeTrack(const hw::AudioClipRef& clip) {
  if (dontChangeTracks || !musicPlayer) return;
  musicPlayer->Stop();
  musicPlayer->clip = clip;
  if (clip) musicPlayer->Play();
}
