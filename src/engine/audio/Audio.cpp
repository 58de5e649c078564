/*
 * Plays clips through OpenAL and keeps its own record of each voice, so timing and gain go on
 * without a device. An AudioSource passes Play and PlayOneShot to the single AudioSystem, which
 * starts the main clip on the source's own device source and one-shots on a shared pool. Update,
 * called from AudioModule::LateFrame, places the listener, advances and refreshes the voices, and
 * ends them by clip length instead of asking the device. Sources and listeners list themselves
 * when built and leave when destroyed. Shutdown raises a generation counter that voids the old
 * device's ids.
 */
#include "engine/audio/Audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/audio/AudioInternal.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"

namespace hw {

namespace {

constexpr size_t kMaxPoolSources = 64;  // overlapping one-shots heard at once
constexpr float kMinPitch = 0.05f;
constexpr float kMaxPitch = 4.0f;

// The scene is left-handed (+Z forward) and OpenAL right-handed: mirror Z on the way in, so
// a sound on the right is heard on the right.
void AlVec(ALenum param, ALuint src, const glm::vec3& v) { alSource3f(src, param, v.x, v.y, -v.z); }

// The floor above zero keeps voice time moving in Update, so an unpaused voice reaches its end:
// pitch 0 becomes 0.05, and NaN or infinity becomes 1.
float ClampPitch(float p) { return std::clamp(std::isfinite(p) ? p : 1.0f, kMinPitch, kMaxPitch); }
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

}  // namespace

// ---- the system --------------------------------------------------------------------------

AudioSystem& AudioSystem::Get() {
  // Never destroyed: clips held by static caches may outlive any ordinary static.
  static AudioSystem* s = new AudioSystem();
  return *s;
}

void AudioSystem::EnsureInit() {
  if (!initialized) Init(AudioMode::Device);
}

// True only when a device is open with a current context. A repeated call closes the earlier setup
// before starting over.
bool AudioSystem::Init(AudioMode mode) {
  if (initialized) Shutdown();
  // Set before the device is tried, so a failed open counts as done too and EnsureInit does not
  // try again for each new source.
  initialized = true;
  if (mode == AudioMode::Silent) return false;
  device = alcOpenDevice(nullptr);
  if (!device) {
    Log("Audio: no output device, running silent");
    return false;
  }
  context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
    Log("Audio: the output device refused a context, running silent");
    return false;
  }
  const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
  deviceName = name ? name : "";
  alDistanceModel(AL_NONE);  // roll-off is computed here, the same with and without a device
  alDopplerFactor(0.0f);
  alListenerf(AL_GAIN, master);
  Log("Audio: device \"" + deviceName + "\"");
  // Init may run several times in one process, but the exit handler must be registered once.
  static bool closeAtExit = false;
  if (!closeAtExit) {
    // A device still open at exit makes OpenAL complain; clips and caches are never freed,
    // so closing it first is safe.
    closeAtExit = true;
    std::atexit([] { AudioSystem::Get().Shutdown(); });
  }
  return true;
}

// Device objects go first, while their context is still current, and the generation rises last
// because ReleaseDevice compares ids against it. Active voices stay active with al 0, so Update
// runs them out in silence.
void AudioSystem::Shutdown() {
  if (device) {
    for (AudioSource* s : sources) ReleaseDevice(*s);
    for (PoolEntry& e : pool_) {
      alSourceStop(e.id);
      alSourcei(e.id, AL_BUFFER, 0);
      alDeleteSources(1, &e.id);
    }
    pool_.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
    deviceName.clear();
  }
  ++generation;  // clips' buffers and sources' ids from the old device are void now
  initialized = false;
}

// The last entry fills the gap, so the order of sources is not kept. A pointer that is not listed
// is ignored.
void AudioSystem::Remove(AudioSource* s) {
  auto it = std::find(sources.begin(), sources.end(), s);
  if (it == sources.end()) return;
  *it = sources.back();
  sources.pop_back();
}

// The main source belongs to s and is deleted, while one-shot sources return to the pool. A main
// id of an older generation is only forgotten, since the same number may now name another source
// on the new device.
void AudioSystem::ReleaseDevice(AudioSource& s) {
  if (!device) return;
  if (s.alMain_ && s.alGeneration_ == generation) {
    alSourceStop(s.alMain_);
    alSourcei(s.alMain_, AL_BUFFER, 0);
    alDeleteSources(1, &s.alMain_);
  }
  s.alMain_ = 0;
  for (auto& v : s.oneShots_)
    if (v.al) {
      alSourceStop(v.al);
      ReleasePoolSource(v.al);
      v.al = 0;
    }
  s.main_.al = 0;
}

// Made when the main voice first starts on a device, then kept for later plays. Returns 0 when
// there is no device or OpenAL refuses.
uint32_t AudioSystem::MainSource(AudioSource& s) {
  if (!device) return 0;
  if (s.alMain_ && s.alGeneration_ == generation) return s.alMain_;
  ALuint id = 0;
  // Clears any earlier error, so that the check below speaks for alGenSources alone.
  alGetError();
  alGenSources(1, &id);
  if (alGetError() != AL_NO_ERROR) return 0;  // out of device sources: that one stays silent
  s.alMain_ = id;
  s.alGeneration_ = generation;
  return id;
}

// Tries three things in turn: a pooled source that nobody owns and that has gone quiet, a new
// source while the pool holds fewer than 64, and last the front entry, taken from whoever has it.
uint32_t AudioSystem::PoolSource() {
  if (!device) return 0;
  for (PoolEntry& e : pool_) {
    if (e.owned) continue;
    ALint state = AL_STOPPED;
    alGetSourcei(e.id, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING || state == AL_PAUSED) continue;  // still sounding its tail
    e.owned = true;
    return e.id;
  }
  if (pool_.size() < kMaxPoolSources) {
    ALuint id = 0;
    alGetError();
    alGenSources(1, &id);
    if (alGetError() == AL_NO_ERROR) {
      pool_.push_back({id, true});
      return id;
    }
  }
  if (pool_.empty()) return 0;
  // Every voice is busy: the first one gives its voice up and goes to the back.
  PoolEntry e = pool_.front();
  pool_.erase(pool_.begin());
  // The previous owner must forget the id, or its next Apply or Stop would act on the new sound.
  for (AudioSource* s : sources)
    for (auto& v : s->oneShots_)
      if (v.al == e.id) v.al = 0;
  alSourceStop(e.id);
  e.owned = true;
  pool_.push_back(e);
  return e.id;
}

// Gives up ownership without stopping the sound, so a finished voice can ring out while PoolSource
// passes it over. A caller that wants silence stops the source first.
void AudioSystem::ReleasePoolSource(uint32_t id) {
  if (!id) return;
  for (PoolEntry& e : pool_)
    if (e.id == id) e.owned = false;
}

// Returns 0 without a device, for a clip with no samples, or when OpenAL fails. The size is passed
// in bytes, so 1000 samples make 2000.
uint32_t AudioSystem::MakeBuffer(const AudioClip& clip) {
  if (!device || clip.Samples().empty()) return 0;
  ALuint id = 0;
  alGetError();
  alGenBuffers(1, &id);
  if (alGetError() != AL_NO_ERROR) return 0;
  ALenum format = clip.Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  alBufferData(id, format, clip.Samples().data(), ALsizei(clip.Samples().size() * sizeof(int16_t)),
               ALsizei(clip.Frequency()));
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &id);
    return 0;
  }
  return id;
}

void AudioSystem::DeleteBuffer(uint32_t buffer) {
  if (!device || !buffer) return;
  // A finished voice may still hold the buffer; a held buffer cannot be deleted.
  auto detach = [buffer](ALuint src) {
    if (!src) return;
    ALint b = 0;
    alGetSourcei(src, AL_BUFFER, &b);
    if (ALuint(b) == buffer) {
      alSourceStop(src);
      alSourcei(src, AL_BUFFER, 0);
    }
  };
  for (PoolEntry& e : pool_) detach(e.id);
  for (AudioSource* s : sources)
    if (s->alMain_ && s->alGeneration_ == generation) detach(s->alMain_);
  alDeleteBuffers(1, &buffer);
}

void AudioSystem::AddListener(AudioListener* l) {
  if (std::find(listeners.begin(), listeners.end(), l) == listeners.end()) listeners.push_back(l);
}

void AudioSystem::RemoveListener(AudioListener* l) { std::erase(listeners, l); }

// Moves the listener to the end of the list, where Active begins its search, so the one enabled
// last is heard. When it is disabled, the search falls back to the next active one before it.
void AudioSystem::ListenerEnabled(AudioListener* l) {
  RemoveListener(l);
  listeners.push_back(l);
}

AudioListener* AudioSystem::Active() const {
  for (size_t i = listeners.size(); i-- > 0;)
    if (listeners[i]->IsActiveAndEnabled()) return listeners[i];
  return nullptr;
}

// The ears: the active listener, else the main camera (a scene without a listener still
// hears from where it is looked at), else the origin.
const Transform* AudioSystem::Ears() const {
  if (AudioListener* l = Active()) return l->transform;
  if (Camera* c = Camera::Main()) return c->transform;
  return nullptr;
}

AudioSystem::Pose AudioSystem::ListenerPose() const {
  Pose p;
  if (const Transform* t = Ears()) {
    p.position = t->Position();
    p.forward = t->Forward();
    p.up = t->Up();
  }
  return p;
}

// With distances 2 to 10 and the source at 4, Linear gives (10 - 4) / 8 = 0.75 and the other curve
// 2 / 4 = 0.5. That other curve stops falling at the maximum distance, here at 0.2. The blend then
// mixes towards full volume: 0.5 at half blend becomes 0.75.
float AudioSystem::Attenuation(const AudioSource& s, const Pose& listener) const {
  float blend = Clamp01(s.spatialBlend);
  if (blend <= 0.0f) return 1.0f;
  float minD = std::max(0.0f, s.minDistance);
  float maxD = std::max(minD, s.maxDistance);
  float d = glm::distance(s.transform->Position(), listener.position);
  float a = 1.0f;
  if (d > minD) {
    if (s.rolloff == AudioRolloff::Linear)
      a = maxD > minD ? std::clamp((maxD - d) / (maxD - minD), 0.0f, 1.0f) : 0.0f;
    else
      a = minD > 0.0f ? minD / std::min(d, maxD) : 0.0f;
  }
  return 1.0f + (a - 1.0f) * blend;
}

// The gain sent to the device leaves out master, which the listener's AL_GAIN already applies;
// heardGain_ has no listener behind it, so it is multiplied in here.
void AudioSystem::Apply(AudioSource& s, AudioSource::Voice& v, bool isMain, float atten) {
  float gain = s.mute ? 0.0f : Clamp01(s.volume) * Clamp01(v.volumeScale) * atten;
  if (isMain) s.heardGain_ = gain * master;
  if (!v.al) return;
  alSourcef(v.al, AL_GAIN, gain);
  alSourcef(v.al, AL_PITCH, ClampPitch(s.pitch));
  // Only the main voice loops, so a one-shot from a looping source still ends.
  alSourcei(v.al, AL_LOOPING, isMain && s.loop ? AL_TRUE : AL_FALSE);
  // Panned in 3D from half-way on; the fade already follows the blend.
  if (Clamp01(s.spatialBlend) >= 0.5f) {
    alSourcei(v.al, AL_SOURCE_RELATIVE, AL_FALSE);
    AlVec(AL_POSITION, v.al, s.transform->Position());
  } else {
    alSourcei(v.al, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(v.al, AL_POSITION, 0.0f, 0.0f, 0.0f);
  }
}

void AudioSystem::Start(AudioSource& s, AudioSource::Voice& v, bool isMain) {
  EnsureInit();
  v.active = true;
  v.time = 0.0f;
  // Lets Update skip the time step in the frame of the start, since that dt covers time before the
  // sound began.
  v.startFrame = Time::frameCount;
  Pose p = ListenerPose();
  float atten = Attenuation(s, p);
  if (device) {
    // OpenAL refuses a new buffer on a playing source, so the main one is stopped before reuse.
    // PoolSource hands out only sources that are not sounding.
    if (isMain) {
      v.al = MainSource(s);
      if (v.al) alSourceStop(v.al);
    } else {
      v.al = PoolSource();
    }
    ALuint buffer = v.clip ? v.clip->DeviceBuffer() : 0;
    if (v.al && buffer) {
      alSourcei(v.al, AL_BUFFER, ALint(buffer));
      alSourcef(v.al, AL_ROLLOFF_FACTOR, 0.0f);
      Apply(s, v, isMain, atten);
      alSourcePlay(v.al);
    } else {
      v.al = 0;
    }
  }
  // Without a device Apply is not called above, so the gain is recorded here as well.
  if (isMain) s.heardGain_ = (s.mute ? 0.0f : Clamp01(s.volume) * atten) * master;
}

// Cuts the sound at once, unlike the natural end in Update. The main device source stays with its
// AudioSource for the next Play, and a pool source is given back.
void AudioSystem::Stop(AudioSource&, AudioSource::Voice& v, bool isMain) {
  if (device && v.al) {
    alSourceStop(v.al);
    if (!isMain) ReleasePoolSource(v.al);
  }
  v.al = 0;
  v.active = false;
  v.clip.reset();
}

// Acts on the main voice alone, so one-shots play on. On a paused source alSourcePlay resumes from
// where it stood.
void AudioSystem::SetPaused(AudioSource& s, bool paused) {
  if (!device || !s.main_.active || !s.main_.al) return;
  if (paused)
    alSourcePause(s.main_.al);
  else
    alSourcePlay(s.main_.al);
}

void AudioSystem::Update(float dt) {
  Pose listener = ListenerPose();
  if (device) {
    alListenerf(AL_GAIN, master);
    const Pose& p = listener;
    // Directions need the same Z mirror as the positions in AlVec, or left and right would swap.
    float orient[6] = {p.forward.x, p.forward.y, -p.forward.z, p.up.x, p.up.y, -p.up.z};
    alListener3f(AL_POSITION, p.position.x, p.position.y, -p.position.z);
    alListenerfv(AL_ORIENTATION, orient);
  }
  const uint64_t frame = Time::frameCount;
  for (AudioSource* sp : sources) {
    AudioSource& s = *sp;
    if (!s.main_.active && s.oneShots_.empty()) continue;
    float atten = Attenuation(s, listener);
    // Voice time counts seconds of the clip, not of the clock: at pitch 2 a dt of 0.02 advances it
    // by 0.04.
    float step = dt * ClampPitch(s.pitch);
    if (s.main_.active) {
      AudioSource::Voice& v = s.main_;
      if (!s.paused_ && v.startFrame != frame) v.time += step;
      float len = v.clip ? v.clip->Length() : 0.0f;
      if (v.time >= len) {
        // The overshoot is kept, so 2.03 in a 2-second clip wraps to 0.03. A clip of zero length
        // ends even when looping, because fmod by zero gives NaN.
        if (s.loop && len > 0.0f) {
          v.time = std::fmod(v.time, len);
        } else {
          // The device finishes the last samples by itself; only the bookkeeping ends here.
          v.active = false;
          v.al = 0;
          v.clip.reset();
          s.heardGain_ = 0.0f;
        }
      }
      if (v.active) Apply(s, v, true, atten);
    }
    for (AudioSource::Voice& v : s.oneShots_) {
      if (v.startFrame != frame) v.time += step;
      if (!v.clip || v.time >= v.clip->Length()) {
        v.active = false;
        ReleasePoolSource(v.al);  // the device plays out its last samples by itself
        v.al = 0;
        continue;
      }
      Apply(s, v, false, atten);
    }
    // Ended voices are removed after the loop, since erasing inside it would upset the iteration.
    std::erase_if(s.oneShots_, [](const AudioSource::Voice& v) { return !v.active; });
  }
}

// ---- facade ------------------------------------------------------------------------------

bool Audio::Init(AudioMode mode) { return AudioSystem::Get().Init(mode); }
void Audio::Shutdown() { AudioSystem::Get().Shutdown(); }
bool Audio::Initialized() { return AudioSystem::Get().initialized; }
bool Audio::DeviceOpen() { return AudioSystem::Get().DeviceOpen(); }
const std::string& Audio::DeviceName() { return AudioSystem::Get().deviceName; }

// Takes effect at once on an open device. Otherwise the value is kept, and a later Init hands it
// to the listener.
void Audio::SetMasterVolume(float volume) {
  AudioSystem& a = AudioSystem::Get();
  a.master = Clamp01(volume);
  if (a.device) alListenerf(AL_GAIN, a.master);
}

float Audio::MasterVolume() { return AudioSystem::Get().master; }
AudioListener* Audio::ActiveListener() { return AudioSystem::Get().Active(); }

glm::vec3 Audio::ListenerPosition() { return AudioSystem::Get().ListenerPose().position; }

size_t Audio::PlayingCount() {
  size_t n = 0;
  for (AudioSource* s : AudioSystem::Get().sources) n += (s->IsClipPlaying() ? 1 : 0) + s->OneShotCount();
  return n;
}

void Audio::Update(float dt) { AudioSystem::Get().Update(dt); }

// Adds the module that drives Update, once per world. Before a world exists this does nothing, and
// the next source or listener built tries again.
void Audio::EnsureModule() {
  if (!World::Exists()) return;
  World& w = World::Get();
  if (!w.GetModule<AudioModule>()) w.AddModule<AudioModule>();
}

// The device plays in real time, so voice time must follow the unscaled step to end together with
// the sound.
void AudioModule::LateFrame() { Audio::Update(Time::unscaledDeltaTime); }

// ---- sources -----------------------------------------------------------------------------

AudioSource::AudioSource() {
  // Opens the output device unless Init has already run, so a program that wants AudioMode::Silent
  // calls Init before it builds its first source.
  AudioSystem::Get().EnsureInit();
  AudioSystem::Get().Add(this);
  Audio::EnsureModule();
}

// The device sources are released while their ids are still known. Leaving the list then keeps
// Update and PoolSource from reaching a destroyed object.
AudioSource::~AudioSource() {
  AudioSystem& a = AudioSystem::Get();
  a.ReleaseDevice(*this);
  a.Remove(this);
}

bool AudioSource::CanPlay() const { return Enabled() && gameObject && gameObject->ActiveInHierarchy(); }

// Starts from the beginning even if the clip is already playing, and lifts a pause, which would
// otherwise hold the voice's time still in Update. With no clip set, a sound already running is
// left alone.
void AudioSource::Play() {
  if (!CanPlay() || !clip) return;
  paused_ = false;
  main_.clip = clip;
  main_.volumeScale = 1.0f;
  AudioSystem::Get().Start(*this, main_, true);
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
  if (!CanPlay() || !oneShot) return;
  Voice v;
  v.clip = oneShot;
  v.volumeScale = volumeScale;
  // Stored before Start, which writes the device id and start frame into the voice it is given;
  // they must land in the list's copy.
  oneShots_.push_back(std::move(v));
  AudioSystem::Get().Start(*this, oneShots_.back(), false);
}

void AudioSource::Stop() {
  AudioSystem& a = AudioSystem::Get();
  if (main_.active) a.Stop(*this, main_, true);
  for (Voice& v : oneShots_) a.Stop(*this, v, false);
  oneShots_.clear();
  paused_ = false;
  heardGain_ = 0.0f;
}

void AudioSource::Pause() {
  if (!main_.active || paused_) return;
  paused_ = true;
  AudioSystem::Get().SetPaused(*this, true);
}

void AudioSource::UnPause() {
  // This check matters because alSourcePlay on a source that is already playing would restart it.
  if (!paused_) return;
  paused_ = false;
  AudioSystem::Get().SetPaused(*this, false);
}

bool AudioSource::IsPlaying() const { return IsClipPlaying() || !oneShots_.empty(); }

void AudioSource::SetVolume(float v) { volume = Clamp01(v); }
float AudioSource::GetVolume() const { return Clamp01(volume); }

// Runs at each enabling, so with playOnAwake the clip starts over after a disable, which stops the
// main voice and drops the one-shots.
void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

// ---- listener ----------------------------------------------------------------------------

AudioListener::AudioListener() {
  // Listed from construction on, but Active passes it over until it is active and enabled.
  AudioSystem::Get().AddListener(this);
  Audio::EnsureModule();
}

AudioListener::~AudioListener() { AudioSystem::Get().RemoveListener(this); }

void AudioListener::OnEnable() { AudioSystem::Get().ListenerEnabled(this); }

HW_ENUM_NAMES(AudioRolloff, {{"Logarithmic", 0}, {"Linear", 1}});

HW_COMPONENT(AudioSource) {
  // Fields are bound directly, without SetVolume's clamp, so a volume of 3 can be stored; Apply
  // and GetVolume limit it to 1 on use.
  t.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("mute", &AudioSource::mute)
      .Field("spatialBlend", &AudioSource::spatialBlend)
      .Field("minDistance", &AudioSource::minDistance)
      .Field("maxDistance", &AudioSource::maxDistance)
      .Field("rolloff", &AudioSource::rolloff)
      .ExposeGetter("isPlaying", [](const AudioSource& s) { return s.IsPlaying(); })
      .ExposeGetter("time", [](const AudioSource& s) { return s.Time(); })
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop);
}

HW_COMPONENT(AudioListener) {}

}  // namespace hw
