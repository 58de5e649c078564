/*
 * Tests what a source reports about its playing, and how loud it is heard, without a sound device.
 * Clips are generated tones, and time moves only when the fixture steps the world by sixtieths of
 * a second, so expected positions and endings can be counted in frames. Playing state and gain are
 * then read back from the source or from Audio. Time and the master volume are shared by the whole
 * process, so SetUp resets both before a test uses them.
 */
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include "WavBytes.h"
#include "engine/audio/Audio.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"

namespace hw {
namespace {

AudioClipRef Clip(float seconds) { return AudioClip::Decode("clip", test::ToneWav(seconds)); }

// Silent mode: no OpenAL call at all, and the same bookkeeping as with a device.
class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    Audio::Init(AudioMode::Silent);
    Audio::SetMasterVolume(1.0f);
    world.CreateScene("Test");
    obj = GameObject::Create("Speaker");
    src = obj->AddComponent<AudioSource>();
  }
  void TearDown() override { Audio::SetMasterVolume(1.0f); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(1.0 / 60.0);
  }
  // A long 3D sound at a place, full up to 1 m and fading out to 200 m.
  void PlayThreeD(glm::vec3 at) {
    // The rolloff is left as the source has it. The tests that call this expect minDistance over
    // distance, so 10 m away gives 1/10.
    src->clip = Clip(10.0f);
    src->spatialBlend = 1.0f;
    src->minDistance = 1.0f;
    src->maxDistance = 200.0f;
    obj->transform->SetPosition(at);
    src->Play();
  }

  World world;
  GameObject* obj = nullptr;
  AudioSource* src = nullptr;
};

TEST_F(AudioSourceTest, SilentModeOpensNoDevice) {
  EXPECT_TRUE(Audio::Initialized());
  EXPECT_FALSE(Audio::DeviceOpen());
  EXPECT_TRUE(Audio::DeviceName().empty());
}

TEST_F(AudioSourceTest, IsPlayingFollowsTheClipLength) {
  src->clip = Clip(0.5f);
  src->Play();
  EXPECT_TRUE(src->IsPlaying());
  // 29 frames are 0.483 seconds, just short of the clip's 0.5. Three more make 0.533, past the end
  // with room for rounding.
  Frames(29);
  EXPECT_TRUE(src->IsPlaying());
  EXPECT_NEAR(src->Time(), 29.0f / 60.0f, 1e-4f);
  Frames(3);
  EXPECT_FALSE(src->IsPlaying());
  EXPECT_EQ(Audio::PlayingCount(), 0u);
}

TEST_F(AudioSourceTest, RealTimeCountsNotGameTime) {
  // Sounds keep playing in the pause menu, like any game's music.
  Time::timeScale = 0.0f;
  src->clip = Clip(0.5f);
  src->Play();
  // 32 frames are 0.533 real seconds, while game time has not moved at all.
  Frames(32);
  EXPECT_FALSE(src->IsPlaying());
  // The scale is a global, so it is set back before the test ends.
  Time::timeScale = 1.0f;
}

TEST_F(AudioSourceTest, PitchChangesHowLongAClipLasts) {
  src->clip = Clip(0.5f);
  src->pitch = 2.0f;
  src->Play();
  // At double pitch the 0.5 second clip lasts 0.25 seconds, or 15 frames. The checks fall one
  // frame before that and one after.
  Frames(14);
  EXPECT_TRUE(src->IsPlaying());
  Frames(2);
  EXPECT_FALSE(src->IsPlaying());
}

TEST_F(AudioSourceTest, ALoopPlaysOnUntilStopped) {
  src->clip = Clip(0.25f);
  src->loop = true;
  src->Play();
  Frames(100);
  EXPECT_TRUE(src->IsPlaying());
  // After 1.67 seconds the loop is in its seventh pass, and Time gives the place within the pass,
  // not the total.
  EXPECT_LT(src->Time(), 0.25f);
  src->Stop();
  EXPECT_FALSE(src->IsPlaying());
  EXPECT_EQ(src->Time(), 0.0f);
}

TEST_F(AudioSourceTest, PlayRestartsAndPauseHoldsThePlace) {
  src->clip = Clip(0.5f);
  src->Play();
  Frames(20);
  src->Play();
  // Play on a source that is already playing starts over from the beginning instead of carrying on
  // from 20 frames.
  EXPECT_EQ(src->Time(), 0.0f);
  Frames(10);
  src->Pause();
  EXPECT_FALSE(src->IsPlaying());
  // A whole second goes by, twice the clip's length, so any time counted during the pause would
  // have ended it.
  Frames(60);
  src->UnPause();
  EXPECT_TRUE(src->IsPlaying());
  EXPECT_NEAR(src->Time(), 10.0f / 60.0f, 1e-4f);
}

TEST_F(AudioSourceTest, OneShotsOverlapAndEndOnTheirOwn) {
  src->clip = Clip(1.0f);
  src->Play();
  src->PlayOneShot(Clip(0.2f), 0.5f);
  src->PlayOneShot(Clip(0.4f));
  EXPECT_EQ(src->OneShotCount(), 2u);
  // The clip and both one-shots count separately.
  EXPECT_EQ(Audio::PlayingCount(), 3u);
  // 15 frames are 0.25 seconds: the 0.2 second one-shot is over and the 0.4 second one is not.
  // Twelve more make 0.45 and end that as well.
  Frames(15);
  EXPECT_EQ(src->OneShotCount(), 1u);
  Frames(12);
  EXPECT_EQ(src->OneShotCount(), 0u);
  EXPECT_TRUE(src->IsClipPlaying()) << "one-shots leave the clip alone";
  src->Stop();

  // A one-shot alone makes the source busy, as callers that wait for quiet expect.
  src->PlayOneShot(Clip(0.1f));
  EXPECT_TRUE(src->IsPlaying());
  EXPECT_FALSE(src->IsClipPlaying());
  src->Stop();
  EXPECT_FALSE(src->IsPlaying());
  // A null clip is ignored and does not make the source busy.
  src->PlayOneShot(nullptr);
  EXPECT_FALSE(src->IsPlaying());
}

TEST_F(AudioSourceTest, AClipStartedDuringAFrameGetsNoTimeFromThatFrame) {
  // Starts the source from inside an update, in the middle of a frame, which calling Play between
  // steps cannot do.
  struct Starter : Component {
    AudioSource* s = nullptr;
    void OnUpdate() override {
      if (Time::frameCount == 3) s->Play();
    }
  };
  src->clip = Clip(0.5f);
  obj->AddComponent<Starter>()->s = src;
  Frames(3);
  EXPECT_TRUE(src->IsPlaying());
  // Play was called during the third frame. Had that frame's time been added afterwards, this
  // would read 1/60; the first time counted is the next frame's.
  EXPECT_EQ(src->Time(), 0.0f);
  Frames(1);
  EXPECT_NEAR(src->Time(), 1.0f / 60.0f, 1e-5f);
}

TEST_F(AudioSourceTest, DisabledSourcesDoNotPlayAndDisablingStops) {
  src->clip = Clip(1.0f);
  src->Play();
  src->SetEnabled(false);
  EXPECT_FALSE(src->IsPlaying());
  src->Play();
  src->PlayOneShot(src->clip);
  EXPECT_FALSE(src->IsPlaying());
  // The component is on again, so the refusal below is due to the inactive object alone.
  src->SetEnabled(true);
  obj->SetActive(false);
  src->Play();
  EXPECT_FALSE(src->IsPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenEnabled) {
  GameObject* g = GameObject::Create("Radio");
  // Inactive while the component is added, so clip and playOnAwake can be filled in before the
  // source is first enabled.
  g->SetActive(false);
  auto* s = g->AddComponent<AudioSource>();
  s->clip = Clip(1.0f);
  s->playOnAwake = true;
  EXPECT_FALSE(s->IsPlaying());
  g->SetActive(true);
  EXPECT_TRUE(s->IsPlaying());
}

TEST_F(AudioSourceTest, VolumesStayBetweenZeroAndOne) {
  src->SetVolume(1.5f);
  EXPECT_EQ(src->volume, 1.0f);
  src->SetVolume(-2.0f);
  EXPECT_EQ(src->volume, 0.0f);
  src->volume = 3.0f;  // written directly: clamped where it is used
  EXPECT_EQ(src->GetVolume(), 1.0f);
  Audio::SetMasterVolume(7.0f);
  EXPECT_EQ(Audio::MasterVolume(), 1.0f);
}

// One source setting with its distance from a listener at the origin, and the gain expected while
// volume and master volume are both 1.
struct RolloffCase {
  AudioRolloff rolloff;
  float blend;
  float distance;
  float gain;
};

TEST_F(AudioSourceTest, ThreeDSoundsFadeWithDistance) {
  GameObject* ears = GameObject::Create("Ears");
  ears->AddComponent<AudioListener>();
  src->clip = Clip(10.0f);
  src->minDistance = 2.0f;
  src->maxDistance = 10.0f;
  // Logarithmic gain is minDistance over distance, full inside 2 m and no lower past 10 m: 2/4 is
  // 0.5, and 2/10 is 0.2 even at 40 m. Linear falls to zero at 10 m: (10 - 6) / (10 - 2) is 0.5.
  // The blend mixes this with the unfaded sound, so half of 1 plus half of 0.5 gives 0.75.
  const RolloffCase cases[] = {
      {AudioRolloff::Logarithmic, 1.0f, 1.0f, 1.0f},  {AudioRolloff::Logarithmic, 1.0f, 4.0f, 0.5f},
      {AudioRolloff::Logarithmic, 1.0f, 10.0f, 0.2f}, {AudioRolloff::Logarithmic, 1.0f, 40.0f, 0.2f},
      {AudioRolloff::Linear, 1.0f, 1.0f, 1.0f},       {AudioRolloff::Linear, 1.0f, 6.0f, 0.5f},
      {AudioRolloff::Linear, 1.0f, 10.0f, 0.0f},      {AudioRolloff::Linear, 1.0f, 40.0f, 0.0f},
      {AudioRolloff::Linear, 0.0f, 40.0f, 1.0f},      {AudioRolloff::Logarithmic, 0.5f, 4.0f, 0.75f},
  };
  for (const RolloffCase& c : cases) {
    src->rolloff = c.rolloff;
    src->spatialBlend = c.blend;
    obj->transform->SetPosition({0.0f, 0.0f, c.distance});
    src->Play();
    // The gain is read after a step, once the new position and rolloff have been taken into
    // account.
    Frames(1);
    EXPECT_NEAR(src->HeardGain(), c.gain, 1e-5f) << int(c.rolloff) << " blend " << c.blend << " at " << c.distance;
  }
  // The source follows its transform while it plays, and the master volume scales it all.
  src->rolloff = AudioRolloff::Logarithmic;
  src->spatialBlend = 1.0f;
  obj->transform->SetPosition({4.0f, 0.0f, 0.0f});
  Audio::SetMasterVolume(0.5f);
  src->volume = 0.8f;
  Frames(1);
  // Distance gives 2/4, the source's volume 0.8 and the master volume 0.5, multiplied to 0.2.
  EXPECT_NEAR(src->HeardGain(), 0.5f * 0.8f * 0.5f, 1e-5f);
  src->mute = true;
  Frames(1);
  EXPECT_EQ(src->HeardGain(), 0.0f);
}

TEST_F(AudioSourceTest, TheLatestEnabledListenerHears) {
  GameObject* a = GameObject::Create("CameraA");
  auto* la = a->AddComponent<AudioListener>();
  GameObject* b = GameObject::Create("CameraB");
  b->transform->SetPosition({100.0f, 0.0f, 0.0f});
  auto* lb = b->AddComponent<AudioListener>();
  EXPECT_EQ(Audio::ActiveListener(), lb);
  EXPECT_EQ(Audio::ListenerPosition(), glm::vec3(100.0f, 0.0f, 0.0f));

  PlayThreeD({1.0f, 0.0f, 0.0f});
  Frames(1);
  // The listener at 100 m is 99 m from the source at 1 m, although the other listener is much
  // nearer: only the active one counts.
  EXPECT_NEAR(src->HeardGain(), 1.0f / 99.0f, 1e-5f);

  b->SetActive(false);
  EXPECT_EQ(Audio::ActiveListener(), la);
  Frames(1);
  // The first listener is at the origin, 1 m away, which is still within minDistance and so at
  // full gain.
  EXPECT_NEAR(src->HeardGain(), 1.0f, 1e-5f);
  b->SetActive(true);  // enabled again: it is the latest
  EXPECT_EQ(Audio::ActiveListener(), lb);
  GameObject::Destroy(b);
  Frames(1);
  EXPECT_EQ(Audio::ActiveListener(), la);
}

// A scene with no listener hears from its main camera, and a listener wins over it.
TEST_F(AudioSourceTest, WithoutAListenerTheMainCameraHears) {
  PlayThreeD({0.0f, 0.0f, 10.0f});
  Frames(1);
  EXPECT_NEAR(src->HeardGain(), 1.0f / 10.0f, 1e-5f) << "no camera: the origin hears";

  GameObject* cam = GameObject::Create("Main Camera");
  cam->tag = "MainCamera";
  cam->transform->SetPosition({0.0f, 0.0f, 8.0f});
  cam->AddComponent<Camera>();
  Frames(1);
  EXPECT_EQ(Audio::ActiveListener(), nullptr);
  EXPECT_EQ(Audio::ListenerPosition(), glm::vec3(0.0f, 0.0f, 8.0f));
  // The camera at 8 m is 2 m from the source at 10 m.
  EXPECT_NEAR(src->HeardGain(), 1.0f / 2.0f, 1e-5f);

  GameObject* ears = GameObject::Create("Ears");
  ears->transform->SetPosition({0.0f, 0.0f, 6.0f});
  ears->AddComponent<AudioListener>();
  Frames(1);
  // From the new listener the distance is 4 m. The camera is still there and would have given 1/2,
  // so this shows which of them is heard from.
  EXPECT_NEAR(src->HeardGain(), 1.0f / 4.0f, 1e-5f);
}

TEST_F(AudioSourceTest, SourcesAreAuthoredAndReadByName) {
  const ComponentType* t = Registry::Get().Find("AudioSource");
  ASSERT_NE(t, nullptr);
  // These are the names a scene file uses for the fields, so renaming one would break the scenes
  // that set it.
  for (const char* f : {"clip", "volume", "pitch", "loop", "playOnAwake", "spatialBlend", "minDistance", "maxDistance",
                        "rolloff", "mute"})
    EXPECT_NE(t->FindField(f), nullptr) << f;
  ASSERT_NE(t->FindField("isPlaying"), nullptr);
  src->clip = Clip(1.0f);
  src->Play();
  // Read through the registered type rather than the class, the way code that knows a component
  // only by name gets at it.
  EXPECT_TRUE(t->FindField("isPlaying")->read(src).boolean);
  EXPECT_NE(Registry::Get().Find("AudioListener"), nullptr);
}

}  // namespace
}  // namespace hw
