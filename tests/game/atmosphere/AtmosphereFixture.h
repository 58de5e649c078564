#pragma once
// A scene with the clock and the sound service as the game scene has them: the sky (its clock
// standing unless a test sets a day length), the clock's controller, the save record and the
// audio service with three short tracks and an ambience source, in a fresh user folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/sky/AmbienceSource.h"
#include "engine/sky/SkyController.h"
#include "engine/storage/Settings.h"
#include "engine/tasks/Time.h"
#include "game/atmosphere/AudioController.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/story/GlobalSettings.h"
#include "game/story/SaveController.h"
#include "support/UserDir.h"

namespace atmostest {

// A looping track of that many seconds, named like an authored clip.
inline hw::AudioClipRef Track(const std::string& name, float seconds = 20.0f) {
  std::vector<int16_t> samples(size_t(seconds * 8000.0f), 800);
  return std::make_shared<hw::AudioClip>(name, std::move(samples), 1, 8000);
}

inline hw::Gradient Flat(glm::vec3 c) {
  hw::Gradient g;
  g.colorKeys = {{0.0f, c}, {1.0f, c}};
  return g;
}

class AtmosphereTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::Registry::Get().ResetStatics();
    TimeNWeatherController::day = false;
    hw::Time::Reset();
    hw::Audio::Init(hw::AudioMode::Silent);
    world = std::make_unique<hw::World>();
    world->CreateScene("Atmosphere");
  }
  void TearDown() override {
    TimeNWeatherController::dayStart.UnsubscribeAll(this);
    TimeNWeatherController::nightStart.UnsubscribeAll(this);
    world.reset();
    hw::Registry::Get().ResetStatics();
    TimeNWeatherController::day = false;
  }
  void Frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) world->Step(dt);
  }
  // The sky at an hour and the clock reading it; dayStart and nightStart counted.
  void BuildClock(float hour) {
    hw::GameObject* g = hw::GameObject::Create("Sky");
    sky = g->AddComponent<hw::SkyController>();
    sky->startHour = hour;
    sky->hour = hour;
    clock = g->AddComponent<TimeNWeatherController>();
    clock->equatorColor = Flat({0.5f, 0.5f, 0.5f});
    clock->groundColor = Flat({0.3f, 0.3f, 0.3f});
    clock->inBasementEquatorColor = {0.1f, 0.1f, 0.1f, 1};
    clock->inBasementGroundColor = {0.0f, 0.0f, 0.0f, 1};
    TimeNWeatherController::dayStart.Subscribe(hw::EventKey::Of(this, 0), [this] { events += "D"; });
    TimeNWeatherController::nightStart.Subscribe(hw::EventKey::Of(this, 1), [this] { events += "N"; });
  }
  SaveController* BuildSave() { return hw::GameObject::Create("SaveController")->AddComponent<SaveController>(); }
  // The sound service with its three tracks and one ambience source in the scene.
  AudioController* BuildAudio() {
    hw::GameObject* amb = hw::GameObject::Create("Ambience");
    ambienceSource = amb->AddComponent<hw::AudioSource>();
    ambienceSource->clip = Track("ambience", 4.0f);
    ambienceSource->loop = true;
    ambience = amb->AddComponent<hw::AmbienceSource>();
    ambience->fromHour = 0;
    ambience->toHour = 24;
    ambience->fadeHours = 0;
    hw::GameObject* g = hw::GameObject::Create("AudioController");
    audio = g->AddComponent<AudioController>();
    audio->mainTheme = main;
    audio->darkTheme = dark;
    audio->pursuitTheme = pursuit;
    return audio;
  }
  // Frames until no change runs (at most five seconds).
  int UntilSettled() {
    int n = 0;
    while (audio->inProcess && n < 300) {
      Frames(1);
      ++n;
    }
    return n;
  }

  hw::test::UserDir user{"hw-atmos"};
  std::unique_ptr<hw::World> world;
  hw::SkyController* sky = nullptr;
  TimeNWeatherController* clock = nullptr;
  AudioController* audio = nullptr;
  hw::AmbienceSource* ambience = nullptr;
  hw::AudioSource* ambienceSource = nullptr;
  hw::AudioClipRef main = Track("main"), dark = Track("dark"), pursuit = Track("pursuit");
  std::string events;  // "D" per dayStart, "N" per nightStart
};

}  // namespace atmostest
