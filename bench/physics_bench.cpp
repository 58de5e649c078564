// Physics figures: our ray cast beside Bullet's own rayTest on the same world, the physics
// step with 50 resting and 10 moving items, and the physics module's share of a frame of the
// real town (at rest, and with the game's scripts running).
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <random>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"
#include "game/core/TownPlaces.h"

namespace {

using Clock = std::chrono::steady_clock;

hw::GameObject* Box(const char* name, glm::vec3 pos, glm::vec3 size) {
  hw::GameObject* g = hw::GameObject::Create(name);
  g->transform->SetPosition(pos);
  auto* b = g->AddComponent<hw::BoxCollider>();
  b->size = size;
  b->Refresh();
  return g;
}

// A 200 m x 200 m town: the ground and 300 houses, the same every run.
void BuildTown(std::mt19937& rng) {
  Box("Ground", {0, -0.5f, 0}, {200, 1, 200});
  std::uniform_real_distribution<float> pos(-95.0f, 95.0f), side(3.0f, 10.0f), tall(3.0f, 8.0f);
  for (int i = 0; i < 300; ++i) {
    glm::vec3 size(side(rng), tall(rng), side(rng));
    Box("House", {pos(rng), size.y * 0.5f, pos(rng)}, size);
  }
}

void BM_Raycast_OursVsBullet(benchmark::State& state) {
  hw::World world;
  world.CreateScene("Town");
  hw::PhysicsWorld* physics = world.AddModule<hw::PhysicsWorld>();
  std::mt19937 rng(7);
  BuildTown(rng);
  hw::Physics::SyncTransforms();
  struct R {
    glm::vec3 from, dir;
  };
  std::vector<R> rays;
  std::uniform_real_distribution<float> pos(-90.0f, 90.0f), ang(0.0f, 6.2831853f);
  for (int i = 0; i < 256; ++i) {
    float a = ang(rng);
    rays.push_back({{pos(rng), 1.5f, pos(rng)}, {std::sin(a), -0.02f, std::cos(a)}});
  }
  const float length = 50.0f;
  btDiscreteDynamicsWorld* raw = physics->NativeWorld();
  double ours = 0, bullet = 0;
  int hitsOurs = 0, hitsRaw = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (const R& r : rays) {
      hw::RaycastHit hit;
      hitsOurs += hw::Physics::Raycast(r.from, r.dir, hit, length);
      benchmark::DoNotOptimize(hit);
    }
    auto t1 = Clock::now();
    for (const R& r : rays) {
      btVector3 from(r.from.x, r.from.y, r.from.z);
      glm::vec3 e = r.from + glm::normalize(r.dir) * length;
      btVector3 to(e.x, e.y, e.z);
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      raw->rayTest(from, to, cb);
      hitsRaw += cb.hasHit();
      benchmark::DoNotOptimize(cb.m_hitPointWorld);
    }
    auto t2 = Clock::now();
    ours += std::chrono::duration<double, std::nano>(t1 - t0).count();
    bullet += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  double n = double(state.iterations()) * double(rays.size());
  state.counters["ours_ns"] = ours / n;
  state.counters["bullet_ns"] = bullet / n;
  state.counters["ratio"] = ours / bullet;
  state.counters["same_hits"] = hitsOurs == hitsRaw ? 1 : 0;
  state.SetItemsProcessed(int64_t(n) * 2);
}
BENCHMARK(BM_Raycast_OursVsBullet)->Unit(benchmark::kMillisecond);

void BM_PhysicsStep_50Resting10Moving(benchmark::State& state) {
  hw::World world;
  world.CreateScene("Items");
  hw::PhysicsWorld* physics = world.AddModule<hw::PhysicsWorld>();
  hw::Time::fixedDeltaTime = 0.02f;
  Box("Ground", {0, -0.5f, 0}, {60, 1, 60});
  for (int i = 0; i < 4; ++i) Box("Wall", {i < 2 ? (i ? 20.f : -20.f) : 0.f, 1, i >= 2 ? (i == 3 ? 20.f : -20.f) : 0.f},
                                  i < 2 ? glm::vec3(0.4f, 2, 40) : glm::vec3(40, 2, 0.4f));
  std::vector<hw::Rigidbody*> resting, moving;
  for (int i = 0; i < 50; ++i) {
    auto* g = Box("Item", {-15.0f + 3.0f * float(i % 10), 0.2f, -12.0f + 3.0f * float(i / 10)}, glm::vec3(0.4f));
    resting.push_back(g->AddComponent<hw::Rigidbody>());
  }
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int i = 0; i < 10; ++i) {
    auto* g = hw::GameObject::Create("Thrown");
    g->transform->SetPosition({u(rng) * 15, 2.0f, 8.0f + u(rng) * 5});
    g->AddComponent<hw::SphereCollider>()->radius = 0.15f;
    moving.push_back(g->AddComponent<hw::Rigidbody>());
  }
  for (int i = 0; i < 300; ++i) physics->FixedStep(0.02f);  // the resting ones settle and sleep
  int asleep = 0;
  for (auto* rb : resting) asleep += rb->IsSleeping();
  double total = 0;
  for (auto _ : state) {
    for (auto* rb : moving)  // keep them flying: thrown again once they slow down
      if (glm::length(rb->Velocity()) < 0.5f) rb->SetVelocity({u(rng) * 4, 3.0f, u(rng) * 4});
    auto t0 = Clock::now();
    physics->FixedStep(0.02f);
    total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
  state.counters["step_ms"] = total / double(state.iterations());
  state.counters["resting_asleep"] = asleep;
}
BENCHMARK(BM_PhysicsStep_50Resting10Moving)->Unit(benchmark::kMicrosecond);

// Two modules around the physics module time what it spends in a frame (its FixedStep and
// its BeforeUpdate), whatever else the frame does.
struct PhysicsClock {
  double total = 0;
  Clock::time_point started;
};
struct ClockStart : hw::EngineModule {
  PhysicsClock* clock;
  explicit ClockStart(PhysicsClock* c) : clock(c) {}
  const char* Name() const override { return "BenchClockStart"; }
  // Same phase as physics, added before it: stable order within a phase puts it first.
  hw::ModulePhase Phase() const override { return hw::ModulePhase::Physics; }
  void FixedStep(float) override { clock->started = Clock::now(); }
  void BeforeUpdate() override { clock->started = Clock::now(); }
};
struct ClockStop : hw::EngineModule {
  PhysicsClock* clock;
  explicit ClockStop(PhysicsClock* c) : clock(c) {}
  const char* Name() const override { return "BenchClockStop"; }
  hw::ModulePhase Phase() const override { return hw::ModulePhase::Physics; }  // added after physics
  void Stop() { clock->total += std::chrono::duration<double, std::micro>(Clock::now() - clock->started).count(); }
  void FixedStep(float) override { Stop(); }
  void BeforeUpdate() override { Stop(); }
};

// The town as the headless game builds it: physics (timed), navigation, its scripts.
struct PhysicsTown {
  PhysicsClock clock;
  std::unique_ptr<hw::World> world;
  hw::PhysicsWorld* physics = nullptr;
  bool Load() {
    hw::Time::Reset();
    hw::Audio::Init(hw::AudioMode::Silent);
    hw::Input::Reset();
    world = std::make_unique<hw::World>();
    world->AddModule<ClockStart>(&clock);
    physics = world->AddModule<hw::PhysicsWorld>();
    world->AddModule<ClockStop>(&clock);
    world->AddModule<hw::NavigationWorld>()->settings = TownPlaces::NavSettings();  // the game's cached mesh
    return hw::SceneManager::LoadSceneNow(TownPlaces::kSceneName) != nullptr;
  }
};

// The town at rest: one physics step and the frame's sync, with no script running. Nothing
// moves, so this is the cost that grows with the size of the level alone.
void BM_TownPhysics_AtRest(benchmark::State& state) {
  PhysicsTown town;
  if (!town.Load()) {
    state.SkipWithError("the town does not load");
    return;
  }
  const float dt = 1.0f / 60.0f;
  for (int i = 0; i < 120; ++i) {  // anything loose settles
    town.physics->FixedStep(dt);
    town.physics->BeforeUpdate();
  }
  for (auto _ : state) {
    town.physics->FixedStep(dt);
    town.physics->BeforeUpdate();
  }
  state.counters["bodies"] = double(town.physics->BodyCount());
}
BENCHMARK(BM_TownPhysics_AtRest)->Unit(benchmark::kMicrosecond);

// Frames of the town with its scripts running (the neighbour walking his rounds), at the
// headless game's fixed frame time: microseconds of the frame spent in the physics module.
void BM_TownPhysics_PerFrame(benchmark::State& state) {
  PhysicsTown town;
  if (!town.Load()) {
    state.SkipWithError("the town does not load");
    return;
  }
  for (int i = 0; i < 60; ++i) town.world->Step(1.0 / 60.0);
  town.clock.total = 0;
  for (auto _ : state) town.world->Step(1.0 / 60.0);
  state.counters["physics_us"] = town.clock.total / double(state.iterations());
  state.counters["bodies"] = double(town.physics->BodyCount());
}
BENCHMARK(BM_TownPhysics_PerFrame)->Unit(benchmark::kMicrosecond)->Iterations(1800);

}  // namespace
