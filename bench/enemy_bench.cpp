// The neighbour's own cost per frame while he walks his first patrol of "MyTestScene" (seed 42:
// upstairs through the kids' room door, down and out of the front door): the same 60 s of
// game run with him and with him switched off; the difference is his share (his state
// machine, his eyes, the doors he opens and the carving they do). The HUD radar, which asks
// for his walking distance to the player every frame, is measured apart.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <time.h>

#include <memory>
#include <string>

#include "engine/animation/AnimationSystem.h"
#include "engine/audio/Audio.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/storage/File.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Settings.h"
#include "engine/system/Random.h"
#include "engine/tasks/Time.h"
#include "engine/ui/UISystem.h"
#include "game/core/TownPlaces.h"
#include "game/enemy/AI_Enemy_Controller.h"

namespace {

constexpr double kDt = 1.0 / 60.0;

// This thread's CPU time: what the frames cost, without the waits for the disk (the settings
// store syncs its file) or other programs on the machine.
double CpuMicros() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// Mean CPU time of a frame over game seconds 10..70, in microseconds; doors he opened.
double RunPatrol(bool withNeighbour, bool withRadar, int& doors, double* worstUs = nullptr) {
  char dir[] = "/tmp/hw-enemy-bench-XXXXXX";
  if (!mkdtemp(dir)) return -1.0;
  hw::Paths::SetPersistentDataPath(dir);
  hw::Settings::Open(hw::File::Join(dir, "settings.db"));
  hw::Random::Seed(42);
  hw::Time::Reset();
  hw::Audio::Init(hw::AudioMode::Silent);
  double perFrame = -1.0;
  {
    auto world = std::make_unique<hw::World>();
    world->AddModule<hw::AnimationSystem>();  // the animators, after the late updates
    world->AddModule<hw::PhysicsWorld>();
    world->AddModule<hw::NavigationWorld>()->settings = TownPlaces::NavSettings();
    world->AddModule<hw::UISystem>();
    if (hw::SceneManager::LoadSceneNow(TownPlaces::kSceneName)) {
      if (!withNeighbour)
        if (hw::GameObject* n = hw::GameObject::Find("Neighbour")) n->SetActive(false);
      if (!withRadar)
        if (hw::GameObject* r = hw::GameObject::FindByPath("HUD/Radar")) r->SetActive(false);
      for (int i = 0; i < 600; ++i) world->Step(kDt);
      const int frames = 3600;
      double worst = 0.0;
      const double t0 = CpuMicros();
      for (int i = 0; i < frames; ++i) {
        const double f0 = CpuMicros();
        world->Step(kDt);
        worst = std::max(worst, CpuMicros() - f0);
      }
      if (worstUs) *worstUs = worst;
      perFrame = (CpuMicros() - t0) / frames;
      doors = AI_Enemy_Controller::Instance ? AI_Enemy_Controller::Instance->doorsOpened : 0;
    }
  }
  hw::Audio::Shutdown();
  hw::Settings::Close();
  return perFrame;
}

void BM_NeighbourWalkingThroughDoors(benchmark::State& state) {
  for (auto _ : state) {
    int doors = 0, none = 0;
    // The machine's noise only ever adds time: the least of three runs of each is the cost.
    double worst = 0.0, with = 1e30, without = 1e30, radar = 1e30;
    for (int run = 0; run < 3; ++run) {
      double w = 0.0;
      with = std::min(with, RunPatrol(true, false, doors, &w));
      worst = run == 0 ? w : std::min(worst, w);
      without = std::min(without, RunPatrol(false, false, none));
      radar = std::min(radar, RunPatrol(true, true, none));
    }
    if (with < 0 || without < 0 || radar < 0) {
      state.SkipWithError("MyTestScene does not load");
      return;
    }
    state.counters["frame_us_with"] = with;
    state.counters["frame_us_without"] = without;
    state.counters["neighbour_us"] = with - without;
    state.counters["radar_us"] = radar - with;
    state.counters["doors_opened"] = doors;
    state.counters["worst_frame_us"] = worst;
  }
}
BENCHMARK(BM_NeighbourWalkingThroughDoors)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
