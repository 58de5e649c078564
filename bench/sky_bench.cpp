// The time of day's cost: the sky's per-frame work (clock, sun, dome, ambient colour, three
// ambience sources and five lamps) in a world that draws nothing, and the sky pass itself as
// a whole frame of an empty view at 1280x720 through the offscreen driver, without and with
// the dome.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "BenchWindow.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkyDome.h"
#include "engine/render/Window.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/sky/AmbienceSource.h"
#include "engine/sky/LightSchedule.h"
#include "engine/sky/SkyController.h"
#include "engine/tasks/Time.h"

namespace {

hw::SkyController* BuildSky() {
  auto* sun = hw::GameObject::Create("Sun")->AddComponent<hw::Light>();
  sun->type = hw::LightType::Directional;
  auto* sky = hw::GameObject::Create("Sky")->AddComponent<hw::SkyController>();
  sky->sun = sun;
  sky->dayLength = 60.0f;  // a day a minute: every part of the day is crossed
  std::vector<int16_t> samples(22050, 500);
  auto clip = std::make_shared<hw::AudioClip>("amb", std::move(samples), 1, 22050);
  for (int i = 0; i < 3; ++i) {
    auto* g = hw::GameObject::Create("Ambience");
    auto* s = g->AddComponent<hw::AudioSource>();
    s->clip = clip;
    s->loop = true;
    auto* a = g->AddComponent<hw::AmbienceSource>();
    a->fromHour = float(i * 8);
    a->toHour = float(i * 8 + 12) - (i * 8 + 12 >= 24 ? 24.0f : 0.0f);
  }
  for (int i = 0; i < 5; ++i) {
    auto* g = hw::GameObject::Create("Lamp");
    g->AddComponent<hw::Light>();
    g->AddComponent<hw::LightSchedule>();
  }
  return sky;
}

void BM_SkyFrame(benchmark::State& state) {
  hw::Time::Reset();
  hw::Audio::Init(hw::AudioMode::Silent);
  hw::World world;
  world.CreateScene("Bench");
  BuildSky();
  world.Step(1.0 / 60.0);
  for (auto _ : state) world.Step(1.0 / 60.0);
}
BENCHMARK(BM_SkyFrame);

// Arg 0: no sky (the camera's clear only); 1: the dome drawn behind it.
void BM_SkyPass(benchmark::State& state) {
  hw::Window window;
  if (!hw::bench::OpenBenchWindow(window, state)) return;
  {
    hw::Time::Reset();
    hw::RenderSettings::Reset();
    hw::SkyDome::Reset();
    hw::Audio::Init(hw::AudioMode::Silent);
    hw::World world;
    world.CreateScene("Bench");
    auto* renderer = world.AddModule<hw::Renderer>(&window);
    renderer->present = false;
    auto* cg = hw::GameObject::Create("Main Camera");
    cg->tag = "MainCamera";
    cg->transform->SetEulerAngles({-20, 0, 0});
    cg->AddComponent<hw::Camera>();
    if (state.range(0) == 1) BuildSky()->SetHour(23.0f);  // stars and the moon: the longest path
    for (int i = 0; i < 3; ++i) world.Step(1.0 / 60.0);
    renderer->Finish();
    for (auto _ : state) {
      world.Step(1.0 / 60.0);
      renderer->Finish();
    }
    state.counters["draw_calls"] = renderer->Stats().drawCalls;
  }
  window.Close();
}
BENCHMARK(BM_SkyPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
