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
#include <vector>
#include <string>

#include "engine/animation/AnimationSystem.h"
#include "engine/audio/Audio.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/storage/File.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Settings.h"
#include "engine/system/Random.h"
#include "engine/tasks/Time.h"
#include "engine/ui/UISystem.h"
#include "game/core/TownPlaces.h"
#include "game/devices/DoorController.h"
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

// Every door of the town swung open and shut once, with the player's hand: the frames of the
// swings, and the navigation module's carving alone (the longest frame's share, in
// microseconds, and how many carves a swing placed). Arg 0 carves in one frame as it comes
// (all tile layers at once), arg 1 with the town's settings.
void BM_TownDoorSwings(benchmark::State& state) {
  char dir[] = "/tmp/hw-door-bench-XXXXXX";
  if (!mkdtemp(dir)) return;
  hw::Paths::SetPersistentDataPath(dir);
  hw::Settings::Open(hw::File::Join(dir, "settings.db"));
  hw::Random::Seed(42);
  hw::Time::Reset();
  hw::Audio::Init(hw::AudioMode::Silent);
  {
    auto world = std::make_unique<hw::World>();
    world->AddModule<hw::AnimationSystem>();
    world->AddModule<hw::PhysicsWorld>();
    auto* nav = world->AddModule<hw::NavigationWorld>();
    nav->settings = TownPlaces::NavSettings();
    if (!state.range(0)) nav->settings.carveTilesPerFrame = 0;
    world->AddModule<hw::UISystem>();
    if (!hw::SceneManager::LoadSceneNow(TownPlaces::kSceneName)) {
      state.SkipWithError("MyTestScene does not load");
      return;
    }
    if (hw::GameObject* n = hw::GameObject::Find("Neighbour")) n->SetActive(false);
    for (int i = 0; i < 60; ++i) world->Step(kDt);
    std::vector<DoorController*> doors;
    for (auto& g : world->ActiveScene()->Objects())
      if (auto* d = g->template GetComponent<DoorController>(); d && d->Obstacle() && !d->locked) doors.push_back(d);
    double worstNavUs = 0.0, worstFrameUs = 0.0;
    int carves = 0, swings = 0;
    for (auto _ : state) {
      for (DoorController* d : doors) {
        const int before = d->Obstacle()->CarveCount();
        d->OpenCloseDoor(false);
        for (int f = 0; f < 150; ++f) {
          if (f == 75) d->OpenCloseDoor(false);
          const double f0 = CpuMicros();
          world->Step(kDt);
          worstFrameUs = std::max(worstFrameUs, CpuMicros() - f0);
        }
        carves += d->Obstacle()->CarveCount() - before;
        ++swings;
        // The carve alone: placed at the open pose and rebuilt as a frame would.
        d->Obstacle()->SetEnabled(false);
        nav->UpdateObstacles();
        d->Obstacle()->SetEnabled(true);
        for (int f = 0; f < 16; ++f) {
          const double n0 = CpuMicros();
          nav->UpdateObstacles(nav->settings.carveTilesPerFrame);
          worstNavUs = std::max(worstNavUs, CpuMicros() - n0);
        }
        d->Obstacle()->SetEnabled(false);
        nav->UpdateObstacles();
      }
    }
    state.counters["doors"] = double(doors.size());
    state.counters["carves_per_swing"] = swings ? double(carves) / swings : 0.0;
    state.counters["worst_carve_frame_us"] = worstNavUs;
    state.counters["worst_frame_us"] = worstFrameUs;
  }
  hw::Audio::Shutdown();
  hw::Settings::Close();
}
// The neighbour's navmesh of the town baked from its level geometry, on one thread (arg 1)
// and on the machine's (arg 0), wall time.
void BM_TownNavMeshBake(benchmark::State& state) {
  char dir[] = "/tmp/hw-bake-bench-XXXXXX";
  if (!mkdtemp(dir)) return;
  hw::Paths::SetPersistentDataPath(dir);
  hw::Settings::Open(hw::File::Join(dir, "settings.db"));
  hw::Audio::Init(hw::AudioMode::Silent);
  {
    auto world = std::make_unique<hw::World>();
    world->AddModule<hw::PhysicsWorld>();
    auto* nav = world->AddModule<hw::NavigationWorld>();
    nav->settings = TownPlaces::NavSettings();
    if (!hw::SceneManager::LoadSceneNow(TownPlaces::kSceneName)) {
      state.SkipWithError("MyTestScene does not load");
      return;
    }
    hw::NavMeshGeometry g;
    hw::NavigationWorld::CollectGeometry(*world->ActiveScene(), g);
    nav->settings.threads = int(state.range(0));
    hw::NavMeshBakeReport r;
    for (auto _ : state) r = nav->Bake(g);
    state.counters["tiles"] = r.tiles;
    state.counters["tiles_built"] = r.tilesBuilt;
    state.counters["polygons"] = r.polygons;
    state.counters["triangles"] = double(g.TriangleCount());
  }
  hw::Audio::Shutdown();
  hw::Settings::Close();
}
BENCHMARK(BM_TownNavMeshBake)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_TownDoorSwings)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
