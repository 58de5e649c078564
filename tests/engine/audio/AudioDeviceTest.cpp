// Audio through a real OpenAL Soft device. The tests run with ALSOFT_DRIVERS=null, so the
// device mixes into nothing; every call still goes through OpenAL.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "WavBytes.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"

namespace hw {
namespace {

// Made from generated tone bytes, so the tests need no sound file.
AudioClipRef Clip(float seconds) { return AudioClip::Decode("clip", test::ToneWav(seconds)); }

class AudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    if (!Audio::Init(AudioMode::Device)) {
      const char* drv = std::getenv("ALSOFT_DRIVERS");
      // With the null driver chosen, a device that does not open is a failure. On any other setup
      // it only means the machine has no sound, and the test is skipped.
      ASSERT_FALSE(drv && std::string(drv) == "null") << "OpenAL Soft's null driver always opens";
      GTEST_SKIP() << "no OpenAL device here";
    }
    world.CreateScene("Test");
    ears = GameObject::Create("Ears");
    ears->AddComponent<AudioListener>();
  }
  // Runs before the fixture's members are destroyed, so the world and its sources outlive the
  // device and must cope with its absence.
  void TearDown() override { Audio::Shutdown(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(1.0 / 60.0);
  }
  AudioSource* Source(const char* name) { return GameObject::Create(name)->AddComponent<AudioSource>(); }

  World world;
  GameObject* ears = nullptr;
};

TEST_F(AudioDeviceTest, ClipsLoopsAndOneShotsPlayWithoutErrors) {
  EXPECT_TRUE(Audio::DeviceOpen());
  EXPECT_FALSE(Audio::DeviceName().empty());
  AudioSource* music = Source("Music");
  music->clip = Clip(0.3f);
  music->loop = true;
  music->Play();
  AudioSource* door = Source("Door");
  door->spatialBlend = 1.0f;
  door->gameObject->transform->SetPosition({3.0f, 0.0f, 4.0f});
  door->clip = Clip(0.5f);
  door->Play();
  AudioClipRef step = Clip(0.1f);
  // More one-shots at once than the device has voices for: the oldest give theirs up.
  for (int i = 0; i < 100; ++i) door->PlayOneShot(step, 0.5f);
  // All 100 stay in the source's own count even when their voices were taken: the count follows
  // the clips' time, not the device.
  EXPECT_EQ(door->OneShotCount(), 100u);
  // alGetError returns the recorded error and clears it, so each of these checks covers the OpenAL
  // calls made since the one before.
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  Frames(10);
  ears->transform->SetEulerAngles({0.0f, 90.0f, 0.0f});
  Frames(30);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  // 40 frames are about 0.67 seconds, longer than both the 0.1 second one-shots and the door's 0.5
  // second clip. Only the looping music is left.
  EXPECT_EQ(door->OneShotCount(), 0u);
  EXPECT_FALSE(door->IsClipPlaying()) << "time is kept the same way as in silent mode";
  EXPECT_TRUE(music->IsPlaying());
  Audio::SetMasterVolume(0.25f);
  music->Stop();
  EXPECT_FALSE(music->IsPlaying());
  Frames(1);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  Audio::SetMasterVolume(1.0f);
}

TEST_F(AudioDeviceTest, AClipCanGoWhileItsLastSamplesAreStillQueued) {
  AudioSource* s = Source("Crate");
  {
    AudioClipRef c = Clip(0.05f);
    s->PlayOneShot(c);
    s->clip = c;
    s->Play();
    // Five frames are about 0.083 seconds, past the clip's 0.05.
    Frames(5);  // both ended in the bookkeeping; the device may still hold the buffer
    // This reference and the local one, which goes at the closing brace, are the last the test
    // itself holds.
    s->clip.reset();
  }
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  // Plays a new clip on the same source after the old one was let go, which must not run into
  // anything the old buffer left behind.
  s->PlayOneShot(Clip(0.05f));
  Frames(5);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(AudioDeviceTest, LosingTheDeviceMidSoundGoesOnSilently) {
  AudioSource* s = Source("Generator");
  s->clip = Clip(1.0f);
  s->Play();
  Frames(10);
  Audio::Shutdown();
  EXPECT_FALSE(Audio::DeviceOpen());
  Frames(10);
  EXPECT_TRUE(s->IsPlaying());
  // Ten frames with the device and ten without add up to 20/60: the position neither jumps nor
  // stalls when the device goes.
  EXPECT_NEAR(s->Time(), 20.0f / 60.0f, 1e-4f);
  s->PlayOneShot(Clip(0.1f));
  // 70 frames in all, about 1.17 seconds, so the one second clip and the late one-shot are both
  // over.
  Frames(50);
  EXPECT_FALSE(s->IsPlaying());

  // A device that comes back takes the same sources on.
  ASSERT_TRUE(Audio::Init(AudioMode::Device));
  s->Play();
  s->PlayOneShot(Clip(0.1f));
  Frames(2);
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(AudioDeviceTest, DestroyingPlayingSourcesFreesTheirVoices) {
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 40; ++i) {
      AudioSource* s = Source("Temp");
      s->clip = Clip(1.0f);
      s->Play();
      s->PlayOneShot(s->clip);
      // Destroyed while its clip and a one-shot are both sounding. Three rounds of 40 sources
      // start 240 sounds, so voices that were not given back would pile up.
      GameObject::Destroy(s->gameObject);
    }
    Frames(1);
  }
  EXPECT_EQ(Audio::PlayingCount(), 0u);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

}  // namespace
}  // namespace hw
