// The town: "MyTestScene" from a standing start to its first drawn frame (the navigation mesh
// read from its cache, as on every start but the first), and a drawn frame of it seen from
// the tour's viewpoints: milliseconds, draw calls, triangles. Offscreen (EGL, llvmpipe here).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/animation/AnimationSystem.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"
#include "game/core/TownPlaces.h"

namespace {

bool OpenWindow(hw::Window& window, benchmark::State& state) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  hw::WindowSettings ws;
  ws.width = 1280;
  ws.height = 720;
  ws.hidden = true;
  ws.vsync = false;
  ws.highDpi = false;
  if (window.Open(ws)) return true;
  state.SkipWithError(("no GL: " + window.Error()).c_str());
  return false;
}

// The game's modules, in the app's order.
struct Town {
  std::unique_ptr<hw::World> world;
  hw::Renderer* renderer = nullptr;
  hw::NavigationWorld* nav = nullptr;
  hw::Scene* scene = nullptr;
  hw::GameObject* camera = nullptr;

  bool Load(hw::Window& window) {
    hw::Time::Reset();
    hw::RenderSettings::Reset();
    world = std::make_unique<hw::World>();
    world->AddModule<hw::AnimationSystem>();  // the animators, after the late updates
    world->AddModule<hw::PhysicsWorld>();
    nav = world->AddModule<hw::NavigationWorld>();
    nav->settings = TownPlaces::NavSettings();
    renderer = world->AddModule<hw::Renderer>(&window);
    renderer->present = false;
    scene = hw::SceneManager::LoadSceneNow(TownPlaces::kSceneName);
    if (!scene) return false;
    // The player's camera comes with the player; until then the bench brings its own.
    camera = hw::GameObject::Create("BenchCamera");
    auto* c = camera->AddComponent<hw::Camera>();
    c->farClip = 400.0f;
    return true;
  }
  void View(const TownPlace& p) {
    camera->transform->SetPosition(p.viewPosition);
    camera->transform->LookAt(p.viewTarget);
  }
};

// From nothing to the first frame on screen: scene file, objects, physics bodies, the cached
// navigation mesh, static batches and one drawn frame.
void BM_TownLoadToFirstFrame(benchmark::State& state) {
  hw::Window window;
  if (!OpenWindow(window, state)) return;
  {
    Town warm;  // the first load of a run may bake; later ones read the cache
    if (!warm.Load(window)) {
      state.SkipWithError("MyTestScene does not load");
      return;
    }
  }
  double navMs = 0, objects = 0;
  bool cached = true;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Town town;
    town.Load(window);
    town.View(*TownPlaces::Find("Road"));
    town.world->Step(1.0 / 60.0);
    town.renderer->Finish();
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    navMs = town.nav->LastBake().milliseconds;
    cached = cached && town.nav->LastBake().fromCache;
    objects = double(town.scene->ObjectCount());
    state.PauseTiming();
    town.world.reset();
    state.ResumeTiming();
  }
  state.counters["navMeshMs"] = navMs;
  state.counters["navFromCache"] = cached ? 1 : 0;
  state.counters["objects"] = objects;
}
BENCHMARK(BM_TownLoadToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// One frame of the town from a place's viewpoint (arg: index in the tour's table).
void BM_TownFrame(benchmark::State& state) {
  hw::Window window;
  if (!OpenWindow(window, state)) return;
  Town town;
  if (!town.Load(window)) {
    state.SkipWithError("MyTestScene does not load");
    return;
  }
  const TownPlace& place = TownPlaces::Places()[size_t(state.range(0))];
  state.SetLabel(place.name);
  town.View(place);
  for (int i = 0; i < 3; ++i) town.world->Step(1.0 / 60.0);
  town.renderer->Finish();
  for (auto _ : state) {
    town.world->Step(1.0 / 60.0);
    town.renderer->Finish();
  }
  const hw::RenderStats& s = town.renderer->Stats();
  state.counters["drawCalls"] = s.drawCalls;
  state.counters["triangles"] = s.triangles;
  state.counters["staticBatches"] = s.staticBatches;
}

int PlaceIndex(const char* name) {
  const auto& all = TownPlaces::Places();
  for (size_t i = 0; i < all.size(); ++i)
    if (std::string(all[i].name) == name) return int(i);
  return 0;
}

// The busiest views: along the road, the neighbour's house with its yard, a room inside.
BENCHMARK(BM_TownFrame)
    ->Arg(PlaceIndex("Road"))
    ->Arg(PlaceIndex("NeighbourHouse"))
    ->Arg(PlaceIndex("Playground"))
    ->Arg(PlaceIndex("NeighbourHall"))
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)->UseRealTime();

}  // namespace
