/*
 * Plays a scene's music and shared sound effects and keeps their volumes in step with the stored
 * settings. Day and night events ask for a track, and one music player serves them all, so a
 * change fades the old clip out, swaps it at silence and fades the new one in. These fades are
 * tasks spread over frames; inProcess marks a running change, and a request made meanwhile waits
 * for it. Effects go through one flat and one positional source. OnCreate must have set up the
 * sources before OnStart applies volumes and starts the first track.
 */
#include "game/atmosphere/AudioController.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Singleton.h"
#include "engine/sky/AmbienceSource.h"
#include "engine/tasks/Time.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/player/M_FPSController.h"
#include "game/story/GlobalSettings.h"

HW_COMPONENT(AudioController) {
  t.Field("mainTheme", &AudioController::mainTheme)
      .Field("darkTheme", &AudioController::darkTheme)
      .Field("pursuitTheme", &AudioController::pursuitTheme)
      .Field("ambienceVolumeDivider", &AudioController::ambienceVolumeDivider)
      .Field("changeTrackSpeed", &AudioController::changeTrackSpeed)
      .Expose("inProcess", &AudioController::inProcess)
      .ExposeGetter("track", [](const AudioController& a) { return a.CurrentTrack() ? a.CurrentTrack()->name : std::string(); })
      .ExposeGetter("waitingTrack",
                    [](const AudioController& a) { return a.WaitingTrack() ? a.WaitingTrack()->name : std::string(); })
      .ExposeGetter("musicVolume", [](const AudioController& a) { return a.musicPlayer ? a.musicPlayer->GetVolume() : 0.0f; })
      .Method("ChangeToDayTrack", &AudioController::ChangeToDayTrack)
      .Method("ChangeToNightTrack", &AudioController::ChangeToNightTrack);
}

namespace {

// The named child's source; a scene that lacks the child gets one, so every call has a
// source to play on.
hw::AudioSource* ChildSource(hw::Transform* parent, const char* name, float spatialBlend) {
  // The blend is applied only to a source added here; one already in the scene keeps its own
  // setting.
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

// A stored volume as a level: a damaged value (not a number) plays at full, anything else is
// held to 0..1.
float Level(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; }

// Accepts null because the player's and enemy's sources are only known if those objects existed at
// OnStart.
void SetLevel(hw::AudioSource* s, float level) {
  if (s) s->SetVolume(level);
}

}  // namespace

// ---- lifecycle -----------------------------------------------------------------------------

void AudioController::OnCreate() {
  if (!hw::ClaimInstance(Instance, this)) return;
  SubscribeWhileEnabled(TimeNWeatherController::dayStart, &AudioController::ChangeToDayTrack);
  SubscribeWhileEnabled(TimeNWeatherController::nightStart, &AudioController::ChangeToNightTrack);
  SubscribeWhileEnabled(GlobalSettings::VolumeChanged, &AudioController::ApplyStoredVolumes);
  Source_2D = ChildSource(transform, "AudioSource_2D", 0.0f);
  Source_3D = ChildSource(transform, "AudioSource_3D", 1.0f);
  musicPlayer = ChildSource(transform, "MusicPlayer", 0.0f);
  musicPlayer->loop = true;
}

void AudioController::OnStart() {
  musicPlayer->loop = true;
  // The list is gathered once, and before ApplyStoredVolumes, which writes a volume to each entry.
  ambienceSources.clear();
  if (hw::Scene* scene = gameObject->GetScene())
    for (auto& obj : scene->Objects())
      if (auto* a = obj->GetComponent<hw::AmbienceSource>()) ambienceSources.push_back(a);
  if (M_FPSController* player = M_FPSController::Instance) playerSource = player->audioSource;
  if (AI_Enemy_Controller* enemy = AI_Enemy_Controller::Instance) enemySource = enemy->audioSource;
  ApplyStoredVolumes();
  StartTask(StartTrackCor(), "StartTrackCor");
}

hw::Task AudioController::StartTrackCor() {
  co_await hw::NextFrame();
  // The basement counts as dark even by day.
  const bool dark = !TimeNWeatherController::day || TimeNWeatherController::inBasement;
  PlayMusicSmoothChangeTrack(dark ? darkTheme : mainTheme);
}

void AudioController::ChangeToDayTrack() { PlayMusicSmoothChangeTrack(mainTheme); }
void AudioController::ChangeToNightTrack() { PlayMusicSmoothChangeTrack(darkTheme); }

// ---- effects -------------------------------------------------------------------------------

void AudioController::Play3DSoundOneShoot(const hw::AudioClipRef& clip, const glm::vec3& position) {
  if (!Source_3D) return;
  // All positional effects share this source, so its position is that of the latest call, even one
  // with an empty clip.
  Source_3D->transform->SetPosition(position);
  if (clip) Source_3D->PlayOneShot(clip);
}

void AudioController::Play2DSoundOneShoot(const hw::AudioClipRef& clip) {
  if (Source_2D && clip) Source_2D->PlayOneShot(clip);
}

void AudioController::Play2DSoundLoopStart(const hw::AudioClipRef& clip) {
  // A source that is already playing keeps its clip; to switch loops, stop it first.
  if (!Source_2D || Source_2D->IsPlaying()) return;
  Source_2D->clip = clip;
  Source_2D->Play();
}

void AudioController::Play3DSoundLoopStart(const hw::AudioClipRef& clip, const glm::vec3& position) {
  if (!Source_3D || Source_3D->IsPlaying()) return;
  Source_3D->transform->SetPosition(position);
  Source_3D->clip = clip;
  Source_3D->Play();
}

void AudioController::Stop2DSound() {
  if (Source_2D) Source_2D->Stop();
}

void AudioController::Stop3DSound() {
  if (Source_3D) Source_3D->Stop();
}

// ---- music ---------------------------------------------------------------------------------

void AudioController::PlayMusicQuick(const hw::AudioClipRef& clip) {
  // Cuts over without a fade, at the player's present volume, and does not look at
  // dontChangeTracks. An empty clip leaves the player stopped.
  if (!musicPlayer) return;
  musicPlayer->Stop();
  musicPlayer->clip = clip;
  currentTrack_ = clip;
  if (clip) musicPlayer->Play();
}

void AudioController::PlayMusicSmoothChangeTrack(const hw::AudioClipRef& clip) {
  // With dontChangeTracks set, a request that is already waiting is left alone and still gets its
  // turn.
  if (dontChangeTracks || !musicPlayer) return;
  // One request waits at most, and it is the latest.
  StopTask("WaitChangeCor");
  // The stopped task can no longer clear this itself.
  waitingTrack_ = nullptr;
  if (!inProcess) {
    StartTask(ChangeTrackCor(clip), "ChangeTrackCor");
    return;
  }
  // The latest being the track the running change brings in, nothing needs to wait: it would
  // only fade that track out and start it again.
  if (clip == currentTrack_) return;
  StartTask(WaitChangeCor(clip), "WaitChangeCor");
}

// The clip is taken by value: the task outlives the caller's statement, so a reference could
// dangle after the first wait.
hw::Task AudioController::WaitChangeCor(hw::AudioClipRef clip) {
  waitingTrack_ = clip;
  while (inProcess) co_await hw::NextFrame();
  waitingTrack_ = nullptr;
  StartTask(ChangeTrackCor(std::move(clip)), "ChangeTrackCor");
}

hw::Task AudioController::ChangeTrackCor(hw::AudioClipRef clip) {
  inProcess = true;
  // Set before the clip is heard, so that requests arriving during the fade-out are compared with
  // the incoming track.
  currentTrack_ = clip;
  hw::AudioSource* m = musicPlayer;
  // Copied once, so one change keeps the same speed for both fades. At speed 0.5 and a deltaTime
  // of 0.1 each frame moves the volume by 0.05, so fading out from 0.8 takes about 16 frames.
  const float speed = changeTrackSpeed;
  // Silence needs no fading out (the scene's first track).
  if (!m->IsClipPlaying()) m->SetVolume(0.0f);
  while (m->GetVolume() > 0.0f) {
    // A speed of zero or less would never reach silence, so it means an immediate cut.
    if (speed <= 0.0f) {
      m->SetVolume(0.0f);
      break;
    }
    m->SetVolume(std::max(0.0f, m->GetVolume() - hw::Time::deltaTime * speed));
    co_await hw::NextFrame();
  }
  m->clip = clip;
  if (clip) m->Play();
  else m->Stop();
  // Up to the stored music volume as it is now (read once per change, not per frame).
  musicVolume_ = Level(GlobalSettings::MusicVolume());
  // The target is the member, not a copy: ApplyStoredVolumes may change it in mid-fade and the
  // loop follows.
  while (m->GetVolume() < musicVolume_) {
    if (speed <= 0.0f) break;
    m->SetVolume(std::min(musicVolume_, m->GetVolume() + hw::Time::deltaTime * speed));
    if (m->GetVolume() >= musicVolume_) break;
    co_await hw::NextFrame();
  }
  // Covers the exits that miss the target: no fade speed, or a stored volume lowered below the
  // level already reached.
  m->SetVolume(musicVolume_);
  // Releases WaitChangeCor, which polls this flag every frame.
  inProcess = false;
}

void AudioController::StopMusic(bool smooth) {
  if (!musicPlayer) return;
  if (!smooth) {
    StopTask("StopMusicSmoothCor");
    musicPlayer->Stop();
    currentTrack_ = nullptr;
    return;
  }
  // A repeated smooth stop replaces the running one and carries on from the volume reached so far.
  StopTask("StopMusicSmoothCor");
  StartTask(StopMusicSmoothCor(), "StopMusicSmoothCor");
}

hw::Task AudioController::StopMusicSmoothCor() {
  hw::AudioSource* m = musicPlayer;
  // Reads changeTrackSpeed afresh each frame; zero or less skips the fade and stops at once.
  while (m->GetVolume() > 0.0f && changeTrackSpeed > 0.0f) {
    m->SetVolume(std::max(0.0f, m->GetVolume() - hw::Time::deltaTime * changeTrackSpeed));
    co_await hw::NextFrame();
  }
  m->Stop();
  currentTrack_ = nullptr;
  // Must follow Stop, or the old track would be heard again at full level.
  m->SetVolume(musicVolume_);  // ready for the next track
}

// ---- volumes -------------------------------------------------------------------------------

void AudioController::SetMusicVolume(float level) {
  // Changes the player only; musicVolume_ keeps the stored value that later fades aim for.
  if (musicPlayer) musicPlayer->SetVolume(Level(level));
}

float AudioController::AmbienceLevel(float sfx) const {
  // A zero, negative or non-finite divider counts as 1. With a divider of 4, an effects level of
  // 0.8 gives ambience at 0.2.
  const float divider = ambienceVolumeDivider > 0.0f && std::isfinite(ambienceVolumeDivider) ? ambienceVolumeDivider : 1.0f;
  return Level(sfx) / divider;
}

void AudioController::SetSFXVolume(float level) {
  level = Level(level);
  SetLevel(Source_2D, level);
  SetLevel(Source_3D, level);
  SetLevel(playerSource, level);
  SetLevel(enemySource, level);
  // Below ground the outdoor ambience stays muted until the player comes up again.
  const float ambience = TimeNWeatherController::inBasement ? 0.0f : AmbienceLevel(level);
  for (hw::AmbienceSource* a : ambienceSources)
    if (a) a->volume = ambience;
}

void AudioController::OffAmbienceVolume() {
  for (hw::AmbienceSource* a : ambienceSources)
    if (a) a->volume = 0.0f;
}

void AudioController::OnAmbienceVolume() {
  // Read again because the setting may have changed while the ambience was muted. Unlike
  // SetSFXVolume, this does not check inBasement.
  sfxVolume_ = Level(GlobalSettings::SFXVolume());
  for (hw::AmbienceSource* a : ambienceSources)
    if (a) a->volume = AmbienceLevel(sfxVolume_);
}

void AudioController::ApplyStoredVolumes() {
  musicVolume_ = Level(GlobalSettings::MusicVolume());
  sfxVolume_ = Level(GlobalSettings::SFXVolume());
  // A running change fades to the new music volume by itself.
  if (!inProcess) SetMusicVolume(musicVolume_);
  SetSFXVolume(sfxVolume_);
}
