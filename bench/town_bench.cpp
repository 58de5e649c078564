// The town: "MyTestScene" from a standing start to its first drawn frame (the navigation mesh
// read from its cache, as on every start but the first), and a drawn frame of it seen from
// the tour's viewpoints: milliseconds, draw calls, triangles. Offscreen (EGL, llvmpipe here).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchWindow.h"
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
#include "game/core/HushwoodEntry.h"
#include "game/core/TownPlaces.h"

namespace {

// The town loads the save file and the settings store: a run of the benchmark gets a user
// folder of its own, so a player's real store is neither read nor written.
struct BenchUserDir {
  BenchUserDir() {
    if (getenv("HUSHWOOD_USER_DIR")) return;
    char dir[] = "/tmp/hw-town-bench-XXXXXX";
    if (mkdtemp(dir)) setenv("HUSHWOOD_USER_DIR", dir, 0);
  }
} benchUserDir;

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
    // The bench's camera stands in for the player's, as the tour's does: the scene's own step
    // aside.
    hw::game::Entry().BeginTour();  // nothing hidden by the player's distance: the views are the tour's
    std::vector<hw::Camera*> others = hw::Camera::All();
    for (hw::Camera* other : others) other->SetEnabled(false);
    camera = hw::GameObject::Create("BenchCamera");
    camera->tag = "MainCamera";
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
  if (!hw::bench::OpenBenchWindow(window, state)) return;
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

// CPU time of the whole process, every thread: the software GL driver draws on threads of its
// own, so the main thread's CPU says little, and on a shared machine wall time says how busy
// the others are. Both are printed.
double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// One frame of the town from a place's viewpoint (arg: index in the tour's table), at
// 1280x720: wall time per frame (and so fps), draw calls, and the process's CPU per frame.
void BM_TownFrame(benchmark::State& state) {
  hw::Window window;
  if (!hw::bench::OpenBenchWindow(window, state)) return;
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
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) {
    town.world->Step(1.0 / 60.0);
    town.renderer->Finish();
  }
  const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const hw::RenderStats& s = town.renderer->Stats();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["drawCalls"] = s.drawCalls;
  state.counters["triangles"] = s.triangles;
  state.counters["staticBatches"] = s.staticBatches;
  state.counters["cameras"] = s.cameras;
  state.counters["processCpuMs"] = (ProcessCpuMs() - cpu0) / frames;
}

size_t TourViewCount() { return TownPlaces::Places().size(); }

// Every view of the tour, in the tour's order.
void TourViews(benchmark::internal::Benchmark* b) {
  for (size_t i = 0; i < TourViewCount(); ++i) b->Arg(int(i));
}
BENCHMARK(BM_TownFrame)->Apply(TourViews)->Unit(benchmark::kMillisecond)->MinTime(0.3)->UseRealTime();

}  // namespace
