#pragma once
// The sound device, the master volume and the listener.
//
// Audio runs in one of two modes. With a device (OpenAL Soft) clips are heard; silent, no
// OpenAL call is made at all. Both keep the same bookkeeping: a source's IsPlaying() follows
// its clip's length in real (unscaled) time, so game logic that waits for a clip behaves the
// same with or without sound. A missing device, or ALSOFT_DRIVERS=null, is never an error.
//
// The first audio source or listener opens the device unless Init chose otherwise; the
// headless app calls Init(AudioMode::Silent) first.
#include <cstddef>
#include <string>

#include <glm/glm.hpp>

#include "engine/scene/World.h"

namespace hw {

class AudioListener;
class AudioSource;

enum class AudioMode { Silent, Device };

class Audio {
 public:
  // Opens the device (Device) or stays silent. A device that cannot be opened leaves audio
  // silent with one log line; returns whether a device is open. Calling it again switches.
  static bool Init(AudioMode mode = AudioMode::Device);
  // Closes the device; sources keep their state and go on silently.
  static void Shutdown();
  static bool Initialized();
  static bool DeviceOpen();
  static const std::string& DeviceName();  // empty when silent

  // Scales everything heard, 0..1 (clamped).
  static void SetMasterVolume(float volume);
  static float MasterVolume();

  // The listener that hears: the most recently enabled active one. With none, the main
  // camera hears (Camera::Main), and with no camera either, the origin.
  static AudioListener* ActiveListener();
  static glm::vec3 ListenerPosition();

  // Sounds playing now, clips and one-shots (the overlay and tests read it).
  static size_t PlayingCount();

  // Advances every source by dt seconds: follows transforms, sets gains, ends finished
  // sounds. The audio module calls it in LateFrame with the unscaled frame time.
  static void Update(float dt);
  // Adds the audio module to the world unless it is there (sources and listeners do this).
  static void EnsureModule();
};

// The engine module: LateFrame, after the scripts moved things this frame.
class AudioModule : public EngineModule {
 public:
  const char* Name() const override { return "Audio"; }
  ModulePhase Phase() const override { return ModulePhase::Audio; }
  void LateFrame() override;
};

}  // namespace hw
