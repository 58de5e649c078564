#pragma once
// The navigation module: one navigation mesh for the loaded level, baked with Recast into a
// tiled DetourTileCache so that obstacles (door leaves, a parked car) can carve it at run time,
// and the agents that walk it.
//
// When a scene loads, the mesh is baked from the scene's level geometry (see README.md for
// which colliders count) or read back from the cache file of a previous bake of the same
// geometry. Each frame, before the scripts' update: moved, enabled or disabled obstacles
// re-carve the tiles they touch, then every agent moves along its path.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshBuild.h"
#include "engine/scene/World.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;
class dtTileCache;

namespace hw {

class NavMeshAgent;
class NavMeshObstacle;
class Scene;

class NavigationWorld : public EngineModule {
 public:
  NavigationWorld();
  ~NavigationWorld() override;
  NavigationWorld(const NavigationWorld&) = delete;

  static NavigationWorld* Current() { return current_; }

  const char* Name() const override { return "Navigation"; }
  ModulePhase Phase() const override { return ModulePhase::Navigation; }
  void SceneLoaded(Scene& scene) override;
  void SceneUnloading(Scene& scene) override;
  void BeforeUpdate() override;
  void LateFrame() override;

  NavMeshBuildSettings settings;
  bool bakeOnSceneLoad = true;
  bool useCache = true;
  // A path end further than this (horizontally) from the point asked for is partial.
  float onMeshTolerance = 0.25f;

  // Bakes from the level geometry of one scene (cached under the persistent data folder).
  NavMeshBakeReport BakeScene(Scene& scene);
  // Bakes from triangles. With a cache file, a file holding the same geometry's mesh is
  // read instead, and a fresh bake is written there; a file that cannot be read is ignored.
  NavMeshBakeReport Bake(const NavMeshGeometry& geometry, const std::string& cacheFile = {});
  // The level geometry of a scene, by the rule in README.md.
  static void CollectGeometry(Scene& scene, NavMeshGeometry& out);
  void Clear();
  bool HasMesh() const;
  const NavMeshBakeReport& LastBake() const { return lastBake_; }
  // The cache file a scene's bake uses.
  static std::string CacheFileFor(const std::string& sceneName);

  // Queries (NavMesh:: forwards here).
  bool CalculatePath(const glm::vec3& from, const glm::vec3& to, NavMeshPath& path);
  bool SamplePosition(const glm::vec3& point, NavMeshHit& hit, float maxDistance);

  // Re-carves for obstacles now, all of it, instead of over the next frames.
  void UpdateObstacles() { UpdateObstacles(0); }
  // The same with at most tileBudget tile layers rebuilt (0: no limit); the rest go on at
  // the next call.
  void UpdateObstacles(int tileBudget);
  // Bumped whenever the mesh changes (bake, carve); agents re-plan on it.
  uint32_t MeshVersion() const { return meshVersion_; }
  int PolygonCount() const;

  // The Detour objects, for benchmarks against the raw library.
  dtNavMesh* NativeMesh();
  dtNavMeshQuery* NativeQuery();
  const dtQueryFilter* NativeFilter() const;
  dtTileCache* NativeTileCache();

  // Called by the components.
  void AgentEnabled(NavMeshAgent* a);
  void AgentDisabled(NavMeshAgent* a);
  void ObstacleEnabled(NavMeshObstacle* o);
  void ObstacleDisabled(NavMeshObstacle* o);

  struct Impl;
  Impl& Internals() { return *impl_; }

 private:
  void StepAgents(float dt);
  void DrawDebug();
  static inline NavigationWorld* current_ = nullptr;
  std::unique_ptr<Impl> impl_;
  NavMeshBakeReport lastBake_;
  uint32_t meshVersion_ = 0;
  const Scene* bakedScene_ = nullptr;
};

}  // namespace hw
