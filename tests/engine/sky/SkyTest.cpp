// The time-of-day package: the clock, the sun and moon on the light, the dome's state, the
// ambience by the hour, the lamps by the hour, and the sky pass as drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkyDome.h"
#include "engine/render/Visibility.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/sky/AmbienceSource.h"
#include "engine/sky/LightSchedule.h"
#include "engine/sky/SkyController.h"
#include "engine/tasks/Time.h"
#include "support/OffscreenWindow.h"

namespace hw {
namespace {

// Two seconds of a looping tone: enough to be playing.
AudioClipRef Tone() {
  std::vector<int16_t> samples(44100, 1000);
  return std::make_shared<AudioClip>("tone", std::move(samples), 1, 22050);
}

Gradient TwoKeys(glm::vec3 night, glm::vec3 noon) {
  Gradient g;
  g.colorKeys = {{0.0f, night}, {0.5f, noon}, {1.0f, night}};
  return g;
}

class SkyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Registry::Get().ResetStatics();
    Time::Reset();
    Audio::Init(AudioMode::Silent);
    world.CreateScene("Sky");
    sunObj = GameObject::Create("Sun");
    sun = sunObj->AddComponent<Light>();
    sky = GameObject::Create("Sky")->AddComponent<SkyController>();
    sky->sun = sun;
    sky->sunriseHour = 6;
    sky->sunsetHour = 20;
    sky->noonElevation = 60;
    sky->sunIntensity = 1.2f;
    sky->moonIntensity = 0.2f;
    sky->sunColor = TwoKeys({1, 0.5f, 0.3f}, {1, 1, 0.9f});
    sky->ambientSkyColor = TwoKeys({0.05f, 0.05f, 0.1f}, {0.4f, 0.45f, 0.5f});
  }
  void TearDown() override { Registry::Get().ResetStatics(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(1.0 / 60.0);
  }

  World world;
  GameObject* sunObj = nullptr;
  Light* sun = nullptr;
  SkyController* sky = nullptr;
};

TEST_F(SkyTest, TheClockAdvancesAtTheDayLengthAndWrapsAtMidnight) {
  sky->dayLength = 240.0f;  // 0.1 h a second
  sky->SetHour(10.0f);
  Frames(60);
  EXPECT_NEAR(sky->hour, 10.1f, 1e-3f);
  sky->SetHour(23.95f);
  Frames(60);
  EXPECT_NEAR(sky->hour, 0.05f, 1e-3f);
  // Paused: scaled time stands, so does the clock.
  Time::timeScale = 0.0f;
  Frames(60);
  EXPECT_NEAR(sky->hour, 0.05f, 1e-3f);
  Time::timeScale = 1.0f;
  // No day length: the clock stands.
  sky->dayLength = 0.0f;
  Frames(60);
  EXPECT_NEAR(sky->hour, 0.05f, 1e-3f);
}

TEST_F(SkyTest, SettingTheHourHoldsItInTheDay) {
  sky->startHour = 9.0f;
  struct Case {
    float set, expect;
  } cases[] = {{-3.0f, 0.0f}, {30.0f, 24.0f}, {24.0f, 24.0f}, {std::numeric_limits<float>::quiet_NaN(), 9.0f}, {7.25f, 7.25f}};
  for (const Case& c : cases) {
    sky->SetHour(c.set);
    EXPECT_EQ(sky->hour, c.expect) << c.set;
  }
}

TEST_F(SkyTest, TheLightFollowsTheSunByDayAndTheMoonByNight) {
  struct Case {
    float hour;
    bool sunUp, moonUp;
    float elevation;  // degrees of the body that is up
  } cases[] = {
      {13.0f, true, false, 60.0f},  // halfway from 6 to 20: the sun at its highest
      {9.5f, true, false, 30.0f},   // a quarter of the way along the arc (sin 45° of 60°, roughly)
      {1.0f, false, true, 60.0f},   // halfway through the night: the moon at its highest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hour);
    sky->SetHour(c.hour);
    const glm::vec3 toSun = sky->SunDirection(c.hour), toMoon = sky->MoonDirection(c.hour);
    EXPECT_EQ(toSun.y > 0.0f, c.sunUp);
    EXPECT_EQ(toMoon.y > 0.0f, c.moonUp);
    const glm::vec3 up = c.sunUp ? toSun : toMoon;
    if (c.elevation == 60.0f) {
      EXPECT_NEAR(glm::degrees(std::asin(up.y)), c.elevation, 0.5f);
    }
    EXPECT_GT(glm::degrees(std::asin(up.y)), 20.0f);
    // The light shines from the body that is up, so shadows fall away from it.
    EXPECT_NEAR(glm::dot(sun->transform->Forward(), -up), 1.0f, 1e-3f);
    EXPECT_EQ(sun->type, LightType::Directional);
    if (c.sunUp) {
      EXPECT_NEAR(sun->intensity, 1.2f, 1e-3f);
      EXPECT_NEAR(sun->color.b, sky->sunColor.Evaluate(c.hour / 24).b, 1e-4f);
      EXPECT_EQ(SkyDome::stars.Get(), 0.0f);
    } else {
      EXPECT_NEAR(sun->intensity, 0.2f, 1e-3f);
      EXPECT_NEAR(sun->color.b, sky->moonColor.b, 1e-4f);
      EXPECT_NEAR(SkyDome::stars.Get(), 1.0f, 1e-4f);
    }
    EXPECT_TRUE(SkyDome::enabled.Get());
    EXPECT_NEAR(glm::dot(SkyDome::sunDirection.Get(), toSun), 1.0f, 1e-4f);
    EXPECT_NEAR(RenderSettings::ambientSkyColor.Get().r, sky->ambientSkyColor.Evaluate(c.hour / 24).r, 1e-4f);
  }
  // Sunrise and sunset: both bodies on the horizon and the light out, not shining from below.
  for (float h : {6.0f, 20.0f}) {
    sky->SetHour(h);
    EXPECT_NEAR(sky->SunDirection(h).y, 0.0f, 1e-4f) << h;
    EXPECT_LT(sun->intensity, 0.3f) << h;
    EXPECT_LE(sun->transform->Forward().y, 1e-4f) << h;
  }
  // The path is continuous round the clock: no jump of the light at any minute.
  glm::vec3 last = sky->SunDirection(0.0f);
  for (int m = 1; m <= 24 * 60; ++m) {
    glm::vec3 d = sky->SunDirection(float(m) / 60.0f);
    EXPECT_GT(glm::dot(d, last), 0.999f) << m;
    last = d;
  }
}

TEST_F(SkyTest, AmbienceIsHeardInItsHoursAndFadesAtTheirEdges) {
  GameObject* birdsObj = GameObject::Create("Birds");
  auto* birdsSrc = birdsObj->AddComponent<AudioSource>();
  birdsSrc->clip = Tone();
  birdsSrc->loop = true;
  auto* birds = birdsObj->AddComponent<AmbienceSource>();
  birds->fromHour = 6;
  birds->toHour = 20;
  birds->fadeHours = 1;
  auto* crickets = GameObject::Create("Crickets")->AddComponent<AmbienceSource>();
  crickets->fromHour = 20;
  crickets->toHour = 5;
  crickets->fadeHours = 0.5f;
  struct Case {
    float hour, birds, crickets;
  } cases[] = {{5.9f, 0, 0}, {6.5f, 0.5f, 0}, {12, 1, 0}, {19.5f, 0.5f, 0}, {20.25f, 0, 0.5f},
               {23, 0, 1},     {4.75f, 0, 0.5f}, {5.5f, 0, 0}};
  AmbienceSource allDay;  // not on an object: only its rule
  allDay.fromHour = 0;
  allDay.toHour = 24;
  allDay.fadeHours = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(allDay.Weight(c.hour), 1.0f) << c.hour;
    EXPECT_NEAR(birds->Weight(c.hour), c.birds, 1e-4f) << c.hour;
    EXPECT_NEAR(crickets->Weight(c.hour), c.crickets, 1e-4f) << c.hour;
  }
  // The sky plays the source at volume × weight, and stops it when nothing is heard.
  birds->volume = 0.5f;
  sky->SetHour(12);
  EXPECT_TRUE(birdsSrc->IsClipPlaying());
  EXPECT_NEAR(birdsSrc->GetVolume(), 0.5f, 1e-4f);
  sky->SetHour(6.5f);
  EXPECT_NEAR(birdsSrc->GetVolume(), 0.25f, 1e-4f);
  EXPECT_NEAR(birds->HeardVolume(), 0.25f, 1e-4f);
  sky->SetHour(23);
  EXPECT_FALSE(birdsSrc->IsClipPlaying());
  sky->SetHour(12);
  birds->volume = 0;  // muted by its owner
  Frames(1);
  EXPECT_FALSE(birdsSrc->IsClipPlaying());
  birds->volume = 1;
  Frames(1);
  EXPECT_TRUE(birdsSrc->IsClipPlaying());
}

TEST_F(SkyTest, LampsBurnFromTheirOnHourToTheirOffHour) {
  GameObject* lampObj = GameObject::Create("Lamp");
  Light* lamp = lampObj->AddComponent<Light>();
  auto* night = lampObj->AddComponent<LightSchedule>();
  night->onHour = 19.75f;
  night->offHour = 6.25f;
  LightSchedule day;  // not on an object: only its rule
  day.onHour = 8;
  day.offHour = 17;
  struct Case {
    float hour;
    bool night, day;
  } cases[] = {{20, true, false}, {3, true, false}, {6.25f, false, false}, {12, false, true},
               {19.75f, true, false}, {8, false, true}, {17, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(night->LitAt(c.hour), c.night) << c.hour;
    EXPECT_EQ(day.LitAt(c.hour), c.day) << c.hour;
  }
  auto listed = [&] {
    for (Light* l : Light::All())
      if (l == lamp) return true;
    return false;
  };
  sky->SetHour(12);
  EXPECT_FALSE(lamp->IsActiveAndEnabled());
  EXPECT_FALSE(listed());
  sky->SetHour(21);
  EXPECT_TRUE(lamp->IsActiveAndEnabled());
  EXPECT_TRUE(listed());
  EXPECT_TRUE(night->Lit());
}

// The sky pass as drawn: a camera with nothing in front of it shows the dome, bright and blue
// by day, dark by night, and its own background colour with no sky.
class SkyDraw : public ::testing::Test, protected test::OffscreenWindow {
 protected:
  void SetUp() override { ASSERT_TRUE(Open({160, 120, "SkyDraw"})) << Error(); }
  void TearDown() override { Close(); }
  glm::vec3 At(int x, int y) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(renderer->ReadPixels(px, w, h));
    const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
    return glm::vec3(px[i], px[i + 1], px[i + 2]) / 255.0f;
  }
};

TEST_F(SkyDraw, TheDomeIsBlueByDayDarkByNightAndAbsentWithoutASky) {
  auto* camObj = GameObject::Create("Camera");
  camObj->transform->SetEulerAngles({-30, 0, 0});  // looking up a little
  auto* cam = camObj->AddComponent<Camera>();
  cam->backgroundColor = {1, 0, 0, 1};
  world->Step(1.0 / 60.0);
  EXPECT_GT(At(80, 10).r, 0.95f);  // no sky: the background colour
  auto* sky = GameObject::Create("Sky")->AddComponent<SkyController>();
  sky->zenithColor = TwoKeys({0.02f, 0.02f, 0.05f}, {0.2f, 0.4f, 0.9f});
  sky->horizonColor = TwoKeys({0.05f, 0.05f, 0.1f}, {0.7f, 0.8f, 0.9f});
  sky->starsBrightness = 0;
  sky->SetHour(12);
  world->Step(1.0 / 60.0);
  const glm::vec3 noon = At(80, 10);
  EXPECT_GT(noon.b, 0.6f);
  EXPECT_GT(noon.b, noon.r);
  EXPECT_LT(noon.r, 0.9f);
  sky->SetHour(0);
  world->Step(1.0 / 60.0);
  const glm::vec3 midnight = At(80, 10);
  EXPECT_LT(midnight.r + midnight.g + midnight.b, 0.4f);
  // Lower in the picture, nearer the horizon, the dome takes the horizon's colour.
  sky->SetHour(12);
  world->Step(1.0 / 60.0);
  EXPECT_GT(At(80, 110).r, noon.r);
  // A disabled sky draws nothing.
  sky->SetEnabled(false);
  world->Step(1.0 / 60.0);
  EXPECT_GT(At(80, 10).r, 0.95f);
}

// From a room the dome is drawn only through the rectangle its opening to the outside shows
// on screen; with nothing built round the opening, the rest keeps the background colour.
TEST_F(SkyDraw, FromARoomTheDomeShowsOnlyThroughItsOpening) {
  auto* sky = GameObject::Create("Sky")->AddComponent<SkyController>();
  sky->zenithColor = TwoKeys({0.2f, 0.4f, 0.9f}, {0.2f, 0.4f, 0.9f});
  sky->horizonColor = TwoKeys({0.2f, 0.4f, 0.9f}, {0.2f, 0.4f, 0.9f});
  sky->starsBrightness = 0;
  sky->SetHour(12);
  auto* room = GameObject::Create("Room")->AddComponent<VisibilityCell>();
  room->size = {4, 4, 4};
  auto* window = GameObject::Create("Window")->AddComponent<VisibilityPortal>();
  window->center = {0, 0, 2};
  window->size = {1, 1, 0.3f};
  window->front = room;
  auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
  cam->backgroundColor = {1, 0, 0, 1};
  renderer->RebuildStaticBatches();  // as a scene load does: the rooms are read here
  world->Step(1.0 / 60.0);
  const glm::vec3 through = At(80, 60), beside = At(80, 5), corner = At(5, 115);
  EXPECT_GT(through.b, 0.6f);
  EXPECT_LT(through.r, 0.5f);
  EXPECT_GT(beside.r, 0.95f);
  EXPECT_LT(beside.b, 0.1f);
  EXPECT_GT(corner.r, 0.95f);
  // With the opening gone, no sky at all; with the room gone, the whole view.
  window->SetEnabled(false);
  world->Step(1.0 / 60.0);
  EXPECT_GT(At(80, 60).r, 0.95f);
  room->SetEnabled(false);
  renderer->RebuildStaticBatches();
  world->Step(1.0 / 60.0);
  EXPECT_GT(At(80, 5).b, 0.6f);
  EXPECT_GT(At(5, 5).b, 0.6f);
}

}  // namespace
}  // namespace hw
