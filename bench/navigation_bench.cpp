// Navigation figures: our path query beside Detour's findPath + findStraightPath on the same
// mesh, the bake of a 200 m x 200 m town of 300 houses, fresh and from the cache, and the
// frame cost of figures following a walking target.
#include <benchmark/benchmark.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "engine/navigation/FollowController.h"
#include "engine/navigation/LocomotionDriver.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/scene/World.h"

namespace {

using Clock = std::chrono::steady_clock;

// The generator has a fixed seed, so each call in a run builds the same town and the bake, cache
// and query figures describe one mesh. The ground slab is 1 m thick and centred at -0.5, which
// puts its top at height 0, and a house is raised by half its height to stand on it. A centre lies
// at most 95 m out and a side is at most 10 m, so a wall reaches 95 + 5 = 100 m, just the slab's
// edge. Houses may overlap.
hw::NavMeshGeometry Town() {
  hw::NavMeshGeometry g;
  g.AddBox({0, -0.5f, 0}, {200, 1, 200});
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-95.0f, 95.0f), side(3.0f, 10.0f), tall(3.0f, 8.0f);
  for (int i = 0; i < 300; ++i) {
    glm::vec3 size(side(rng), tall(rng), side(rng));
    g.AddBox({pos(rng), size.y * 0.5f, pos(rng)}, size);
  }
  return g;
}

void BM_NavMeshBake_Town(benchmark::State& state) {
  hw::World world;
  auto* nav = world.AddModule<hw::NavigationWorld>();
  // With the cache off each pass has to bake the mesh.
  nav->useCache = false;
  nav->settings.threads = int(state.range(0));
  hw::NavMeshGeometry g = Town();
  hw::NavMeshBakeReport r;
  for (auto _ : state) r = nav->Bake(g);
  state.counters["polygons"] = r.polygons;
  state.counters["tiles"] = r.tiles;
  // This is the argument as given: 0 shows as 0, not as the number of threads used.
  state.counters["threads"] = double(state.range(0));
}
// Wall time: with threads the main thread's CPU time is only the part it did itself.
BENCHMARK(BM_NavMeshBake_Town)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Times Bake() when its file is already there. The leftover file is removed first, so the untimed
// call builds the mesh from scratch and the timed ones can read what it stored.
void BM_NavMeshCacheLoad_Town(benchmark::State& state) {
  hw::World world;
  auto* nav = world.AddModule<hw::NavigationWorld>();
  auto dir = std::filesystem::temp_directory_path() / "hw_navbench";
  std::filesystem::create_directories(dir);
  std::string file = (dir / "navmesh-town.bin").string();
  std::filesystem::remove(file);
  hw::NavMeshGeometry g = Town();
  nav->Bake(g, file);
  hw::NavMeshBakeReport r;
  for (auto _ : state) r = nav->Bake(g, file);
  // Taken from the last pass; 0 would mean that the time above is that of a bake, not of a load.
  state.counters["from_cache"] = r.fromCache ? 1 : 0;
  state.counters["file_kb"] = double(std::filesystem::file_size(file)) / 1024.0;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NavMeshCacheLoad_Town)->Unit(benchmark::kMillisecond);

// Both sides answer the same 128 queries on one mesh, each timed by the clock inside the loop. The
// benchmark's own time covers the two together, so compare the counters instead.
void BM_PathQuery_OursVsDetour(benchmark::State& state) {
  hw::World world;
  auto* nav = world.AddModule<hw::NavigationWorld>();
  nav->useCache = false;
  nav->Bake(Town());
  // Start and end points on the mesh, chosen once.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(-90.0f, 90.0f);
  std::vector<std::pair<glm::vec3, glm::vec3>> pairs;
  // A random point may fall inside a house, so a pair counts only if both ends find the mesh
  // within 1 m. The loop ends only at 128 pairs and so needs a baked mesh.
  while (pairs.size() < 128) {
    hw::NavMeshHit a, b;
    if (hw::NavMesh::SamplePosition({pos(rng), 0, pos(rng)}, a, 1.0f) &&
        hw::NavMesh::SamplePosition({pos(rng), 0, pos(rng)}, b, 1.0f))
      pairs.push_back({a.position, b.position});
  }
  dtNavMeshQuery* q = nav->NativeQuery();
  const dtQueryFilter* filter = nav->NativeFilter();
  // Detour takes half extents: the search box reaches 2 m to each side of the point.
  const float ext[3] = {2.0f, nav->settings.agentHeight, 2.0f};
  // The four buffers hold 512 entries, the limit passed to both Detour calls below; change them
  // together. A corner takes three floats.
  static dtPolyRef polys[512];
  static float straight[512 * 3];
  static unsigned char flags[512];
  static dtPolyRef refs[512];
  hw::NavMeshPath path;
  double ours = 0, detour = 0;
  size_t cornersOurs = 0, cornersRaw = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (auto& [a, b] : pairs) {
      hw::NavMesh::CalculatePath(a, b, path);
      cornersOurs += path.corners.size();
    }
    auto t1 = Clock::now();
    for (auto& [a, b] : pairs) {
      dtPolyRef sa = 0, sb = 0;
      float pa[3], pb[3];
      // Finding the end polygons belongs in Detour's time, because our query also starts from bare
      // positions.
      q->findNearestPoly(&a.x, ext, filter, &sa, pa);
      q->findNearestPoly(&b.x, ext, filter, &sb, pb);
      int n = 0, ns = 0;
      q->findPath(sa, sb, pa, pb, filter, polys, &n, 512);
      // Without a polygon path there is nothing to straighten; ns stays 0 and the query adds no
      // corners.
      if (n) q->findStraightPath(pa, pb, polys, n, straight, flags, refs, &ns, 512, 0);
      cornersRaw += size_t(ns);
      benchmark::DoNotOptimize(straight);
    }
    auto t2 = Clock::now();
    ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
    detour += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  // Total queries: 10 passes over 128 pairs make 1,280. A ratio below 1 means ours is faster.
  double n = double(state.iterations()) * double(pairs.size());
  state.counters["ours_us"] = ours / n;
  state.counters["detour_us"] = detour / n;
  state.counters["ratio"] = ours / detour;
  // Compares the corner totals only, not the paths point by point.
  state.counters["same_corners"] = cornersOurs == cornersRaw ? 1 : 0;
}
BENCHMARK(BM_PathQuery_OursVsDetour)->Unit(benchmark::kMillisecond);


// One frame of N followers after a target walking round a 40 m circle at 3 m/s through the
// town (the agents' step and the followers' plans and driver moves): the cost per frame, for
// a re-plan distance of 0.3 m (the children's) and 100 m (never: the walking alone).
void BM_FollowFrame_Town(benchmark::State& state) {
  hw::World world;
  world.CreateScene("Bench");
  auto* nav = world.AddModule<hw::NavigationWorld>();
  nav->useCache = false;
  nav->Bake(Town());
  hw::Transform* target = hw::GameObject::Create("Target")->transform;
  auto place = [](float a) { return glm::vec3(40.0f * std::cos(a), 0.0f, 40.0f * std::sin(a)); };
  float angle = 0.0f;
  target->SetPosition(place(angle));
  std::vector<hw::FollowController*> followers;
  for (int i = 0; i < int(state.range(0)); ++i) {
    hw::GameObject* g = hw::GameObject::Create("Follower");
    // Each follower starts 0.05 rad further back, which on the 40 m circle is 2 m of arc.
    g->transform->SetPosition(place(-0.05f * float(i + 1)));
    auto* a = g->AddComponent<hw::NavMeshAgent>();
    a->radius = 0.25f;
    a->speed = 1.0f;
    // Staggered stopping distances, 1.2 m, 1.8 m, 2.4 m and so on, give each follower its own gap
    // to the target.
    a->stoppingDistance = 1.2f + 0.6f * float(i);
    a->updatePosition = false;
    a->updateRotation = false;
    g->AddComponent<hw::LocomotionDriver>();
    auto* f = g->AddComponent<hw::FollowController>();
    f->target = target;
    // Benchmark arguments are whole numbers, so the distance comes in tenths of a metre: 3 gives
    // 0.3 m, 1000 gives 100 m.
    f->repathDistance = float(state.range(1)) / 10.0f;
    followers.push_back(g->GetComponent<hw::FollowController>());
  }
  const float dt = 1.0f / 60.0f;
  for (int i = 0; i < 120; ++i) {  // warmed up: everyone walking
    // Speed over radius is the turn rate: 3 / 40 = 0.075 rad/s, or 5 cm of arc a frame.
    angle += 3.0f / 40.0f * dt;
    target->SetPosition(place(angle));
    world.Step(dt);
  }
  int plansBefore = 0;
  for (auto* f : followers) plansBefore += f->PlanCount();
  int frames = 0;
  for (auto _ : state) {
    angle += 3.0f / 40.0f * dt;
    target->SetPosition(place(angle));
    world.Step(dt);
    ++frames;
  }
  // Starting from minus the earlier count leaves out the warm-up's plans. The rate is per second
  // of game time and for all followers together: 30 plans in 600 frames are 3 a second.
  int plans = -plansBefore;
  for (auto* f : followers) plans += f->PlanCount();
  state.counters["followers"] = double(followers.size());
  state.counters["plans_per_s"] = frames ? double(plans) / (double(frames) * dt) : 0.0;
}
// The run with no followers is the base: subtract it to get the followers' share.
BENCHMARK(BM_FollowFrame_Town)
    ->Args({0, 3})->Args({3, 3})->Args({12, 3})->Args({3, 1000})->Args({12, 1000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
