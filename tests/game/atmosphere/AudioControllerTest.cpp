// The sound service: the music's fades and queue, the starting track, the volumes from the
// settings and the ambience, and the effect loops.
#include <cmath>
#include <limits>

#include "AtmosphereFixture.h"

namespace atmostest {
namespace {

class AudioTest : public AtmosphereTest {
 protected:
  // The service started by day (main track playing at full volume, no change running).
  void StartByDay() {
    BuildClock(12.0f);
    BuildAudio();
    Frames(2);
    UntilSettled();
    ASSERT_EQ(audio->musicPlayer->clip, main);
    ASSERT_FALSE(audio->inProcess);
  }
  // The distinct clips the music player took, frame by frame, until no change runs.
  std::vector<hw::AudioClipRef> ClipsUntilSettled() {
    std::vector<hw::AudioClipRef> seen{audio->musicPlayer->clip};
    for (int i = 0; i < 400 && (audio->inProcess || audio->WaitingTrack()); ++i) {
      Frames(1);
      if (audio->musicPlayer->clip != seen.back()) seen.push_back(audio->musicPlayer->clip);
    }
    return seen;
  }
};

TEST_F(AudioTest, TheStartingTrackIsAskedForOneFrameAfterTheStart) {
  struct Case {
    const char* what;
    float hour;
    bool inBasement;
    bool dark;
  } cases[] = {{"by day", 12.0f, false, false}, {"at night", 23.0f, false, true}, {"by day in the basement", 12.0f, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    BuildClock(c.hour);
    BuildAudio();
    TimeNWeatherController::inBasement = c.inBasement;
    Frames(3);
    EXPECT_TRUE(audio->inProcess);
    UntilSettled();
    EXPECT_EQ(audio->musicPlayer->clip, c.dark ? dark : main);
    EXPECT_TRUE(audio->musicPlayer->IsClipPlaying());
    EXPECT_FLOAT_EQ(audio->musicPlayer->GetVolume(), 1.0f);
    EXPECT_TRUE(audio->musicPlayer->loop);
  }
}

TEST_F(AudioTest, AChangeFadesOutForASecondAndInForASecond) {
  StartByDay();
  audio->PlayMusicSmoothChangeTrack(dark);
  int down = 0;
  while (audio->musicPlayer->clip == main && down < 200) {
    Frames(1);
    ++down;
  }
  EXPECT_NEAR(down, 60, 2);
  const int up = UntilSettled();
  EXPECT_NEAR(up, 60, 2);
  EXPECT_EQ(audio->musicPlayer->clip, dark);
  EXPECT_FLOAT_EQ(audio->musicPlayer->GetVolume(), 1.0f);
  // Paused, a fade stands still.
  audio->PlayMusicSmoothChangeTrack(main);
  Frames(10);
  const float v = audio->musicPlayer->GetVolume();
  hw::Time::timeScale = 0.0f;
  Frames(30);
  EXPECT_FLOAT_EQ(audio->musicPlayer->GetVolume(), v);
  hw::Time::timeScale = 1.0f;
}

TEST_F(AudioTest, ThreeRequestsDuringOneFadeOnlyTheLastPlays) {
  StartByDay();
  audio->PlayMusicSmoothChangeTrack(dark);
  Frames(10);
  audio->PlayMusicSmoothChangeTrack(pursuit);
  audio->PlayMusicSmoothChangeTrack(main);
  audio->PlayMusicSmoothChangeTrack(pursuit);
  EXPECT_EQ(audio->WaitingTrack(), pursuit);
  const std::vector<hw::AudioClipRef> seen = ClipsUntilSettled();
  // The running change ends on its own track, then only the last request plays.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], main);
  EXPECT_EQ(seen[1], dark);
  EXPECT_EQ(seen[2], pursuit);
  EXPECT_FALSE(audio->WaitingTrack());

  // The last request being the track the running change brings in, nothing waits and that
  // track is not started over.
  audio->PlayMusicSmoothChangeTrack(main);
  Frames(10);
  audio->PlayMusicSmoothChangeTrack(dark);
  audio->PlayMusicSmoothChangeTrack(main);
  EXPECT_FALSE(audio->WaitingTrack());
  const std::vector<hw::AudioClipRef> again = ClipsUntilSettled();
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1], main);
}

TEST_F(AudioTest, AskingForThePlayingTrackFadesItOutAndRestartsIt) {
  StartByDay();
  Frames(120);
  const float into = audio->musicPlayer->Time();
  ASSERT_GT(into, 1.5f);
  audio->PlayMusicSmoothChangeTrack(main);
  UntilSettled();
  EXPECT_EQ(audio->musicPlayer->clip, main);
  EXPECT_LT(audio->musicPlayer->Time(), 1.2f);
}

TEST_F(AudioTest, WithTheStoredMusicVolumeAtZeroTheFadeInEndsAtOnce) {
  GlobalSettings::SetMusicVolume(0.0f);
  BuildClock(12.0f);
  BuildAudio();
  // The first frame's dayStart asks for the main track: nothing to fade out, nothing to fade in.
  Frames(1);
  EXPECT_FALSE(audio->inProcess);
  EXPECT_EQ(audio->musicPlayer->clip, main);
  EXPECT_TRUE(audio->musicPlayer->IsClipPlaying());
  EXPECT_EQ(audio->musicPlayer->GetVolume(), 0.0f);
}

TEST_F(AudioTest, RequestsAreIgnoredWhileThePursuitHoldsItsTrack) {
  StartByDay();
  audio->PlayMusicSmoothChangeTrack(pursuit);
  AudioController::dontChangeTracks = true;
  audio->PlayMusicSmoothChangeTrack(dark);
  EXPECT_FALSE(audio->WaitingTrack());
  UntilSettled();
  EXPECT_EQ(audio->musicPlayer->clip, pursuit);
  audio->PlayMusicSmoothChangeTrack(dark);
  TimeNWeatherController::nightStart.Raise();
  EXPECT_FALSE(audio->inProcess);
  Frames(30);
  EXPECT_EQ(audio->musicPlayer->clip, pursuit);
  EXPECT_FLOAT_EQ(audio->musicPlayer->GetVolume(), 1.0f);
}

TEST_F(AudioTest, StopMusicAtOnceOrAfterAFade) {
  StartByDay();
  audio->StopMusic(true);
  Frames(30);
  EXPECT_TRUE(audio->musicPlayer->IsClipPlaying());
  EXPECT_LT(audio->musicPlayer->GetVolume(), 0.6f);
  Frames(35);
  EXPECT_FALSE(audio->musicPlayer->IsClipPlaying());
  EXPECT_FLOAT_EQ(audio->musicPlayer->GetVolume(), 1.0f) << "ready for the next track";
  audio->PlayMusicQuick(dark);
  EXPECT_TRUE(audio->musicPlayer->IsClipPlaying());
  audio->StopMusic(false);
  EXPECT_FALSE(audio->musicPlayer->IsClipPlaying());
}

TEST_F(AudioTest, StoredVolumesAreAppliedAtTheStartAndWhenTheyChange) {
  GlobalSettings::SetMusicVolume(0.3f);
  GlobalSettings::SetSFXVolume(0.6f);
  BuildClock(12.0f);
  BuildAudio();
  Frames(1);
  EXPECT_FLOAT_EQ(audio->Source_2D->GetVolume(), 0.6f);
  EXPECT_FLOAT_EQ(audio->Source_3D->GetVolume(), 0.6f);
  EXPECT_FLOAT_EQ(ambience->volume, 0.3f);
  UntilSettled();
  EXPECT_FLOAT_EQ(audio->musicPlayer->GetVolume(), 0.3f);
  // The pause menu's sliders store new values: the sources follow at once.
  GlobalSettings::SetSFXVolume(0.2f);
  EXPECT_FLOAT_EQ(audio->Source_2D->GetVolume(), 0.2f);
  EXPECT_FLOAT_EQ(ambience->volume, 0.1f);
  GlobalSettings::SetMusicVolume(0.8f);
  EXPECT_FLOAT_EQ(audio->musicPlayer->GetVolume(), 0.8f);
  // Damaged stored values never reach a source as they stand.
  hw::Settings::SetFloat("SFXVolume", std::numeric_limits<float>::quiet_NaN());
  hw::Settings::SetFloat("MusicVolume", 7.0f);
  GlobalSettings::VolumeChanged.Raise();
  EXPECT_FLOAT_EQ(audio->Source_2D->GetVolume(), 1.0f);
  EXPECT_FLOAT_EQ(audio->musicPlayer->GetVolume(), 1.0f);
  // Heard: the sky applies the ambience's volume to its source.
  Frames(1);
  EXPECT_FLOAT_EQ(ambienceSource->GetVolume(), 0.5f);
}

TEST_F(AudioTest, TheAmbienceIsHalfTheEffectsVolumeAndMutedInTheBasement) {
  BuildClock(12.0f);
  BuildAudio();
  Frames(1);
  audio->SetSFXVolume(0.8f);
  EXPECT_FLOAT_EQ(ambience->volume, 0.4f);
  audio->OffAmbienceVolume();
  EXPECT_FLOAT_EQ(ambience->volume, 0.0f);
  Frames(1);
  EXPECT_FALSE(ambienceSource->IsClipPlaying());
  // The effects volume changed down there does not bring the outdoor sounds back.
  TimeNWeatherController::inBasement = true;
  audio->SetSFXVolume(0.6f);
  EXPECT_FLOAT_EQ(ambience->volume, 0.0f);
  TimeNWeatherController::inBasement = false;
  GlobalSettings::SetSFXVolume(0.9f);
  audio->OffAmbienceVolume();
  audio->OnAmbienceVolume();
  EXPECT_FLOAT_EQ(ambience->volume, 0.45f);
  Frames(1);
  EXPECT_TRUE(ambienceSource->IsClipPlaying());
  EXPECT_FLOAT_EQ(ambienceSource->GetVolume(), 0.45f);
}

TEST_F(AudioTest, EffectLoopsStartOnlyOnAnIdleSource) {
  BuildClock(12.0f);
  BuildAudio();
  Frames(1);
  hw::AudioClipRef a = Track("a", 3.0f), b = Track("b", 3.0f);
  audio->Play2DSoundLoopStart(a);
  audio->Play2DSoundLoopStart(b);
  EXPECT_EQ(audio->Source_2D->clip, a);
  audio->Play3DSoundLoopStart(a, {1, 2, 3});
  audio->Play3DSoundLoopStart(b, {9, 9, 9});
  EXPECT_EQ(audio->Source_3D->clip, a);
  EXPECT_EQ(audio->Source_3D->transform->Position(), glm::vec3(1, 2, 3));
  audio->Stop3DSound();
  EXPECT_FALSE(audio->Source_3D->IsPlaying());
  audio->Play3DSoundLoopStart(b, {4, 5, 6});
  EXPECT_EQ(audio->Source_3D->clip, b);
  EXPECT_EQ(audio->Source_3D->transform->Position(), glm::vec3(4, 5, 6));
  // A one-shot without a clip only moves the 3D source.
  audio->Play3DSoundOneShoot(nullptr, {7, 7, 7});
  EXPECT_EQ(audio->Source_3D->transform->Position(), glm::vec3(7, 7, 7));
  audio->Stop2DSound();
  EXPECT_FALSE(audio->Source_2D->IsPlaying());
}

}  // namespace
}  // namespace atmostest
