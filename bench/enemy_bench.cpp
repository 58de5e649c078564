// The neighbour's own cost per frame while he walks his first patrol of "MyTestScene" (seed 42:
// upstairs through the kids' room door, down and out of the front door): the same 60 s of
// game run twice, with him and with him switched off; the difference is his share.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <string>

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

// Mean wall time of a frame over game seconds 10..70, in microseconds; doors he opened.
double RunPatrol(bool withNeighbour, int& doors) {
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
    world->AddModule<hw::PhysicsWorld>();
    world->AddModule<hw::NavigationWorld>()->settings = TownPlaces::NavSettings();
    world->AddModule<hw::UISystem>();
    if (hw::SceneManager::LoadSceneNow(TownPlaces::kSceneName)) {
      if (!withNeighbour)
        if (hw::GameObject* n = hw::GameObject::Find("Neighbour")) n->SetActive(false);
      for (int i = 0; i < 600; ++i) world->Step(kDt);
      const int frames = 3600;
      auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < frames; ++i) world->Step(kDt);
      auto t1 = std::chrono::steady_clock::now();
      perFrame = std::chrono::duration<double, std::micro>(t1 - t0).count() / frames;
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
    const double with = RunPatrol(true, doors);
    const double without = RunPatrol(false, none);
    if (with < 0 || without < 0) {
      state.SkipWithError("MyTestScene does not load");
      return;
    }
    state.counters["frame_us_with"] = with;
    state.counters["frame_us_without"] = without;
    state.counters["neighbour_us"] = with - without;
    state.counters["doors_opened"] = doors;
  }
}
BENCHMARK(BM_NeighbourWalkingThroughDoors)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
