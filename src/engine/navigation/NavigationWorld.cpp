/*
 * Holds the level's Detour mesh and everything that changes or reads it. Scene geometry goes
 * through CollectGeometry into Bake, which swaps in a new NavData from the cache file or a fresh
 * build. UpdateObstacles then compares each registered obstacle with its last carve and queues
 * changes in the tile cache. Bakes, clears and finished carves raise meshVersion_, which the debug
 * lines here also use to know when they are stale. Path and position queries share the scratch
 * arrays in Impl, so one query overwrites the polygons of the one before.
 */
#include "engine/navigation/NavigationWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/navigation/NavInternal.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshModifier.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/storage/File.h"
#include "engine/storage/Paths.h"
#include "engine/system/DebugDraw.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"

namespace hw {

using nav_detail::NavData;

namespace {
// Path ends are looked for this far sideways from the point asked for.
constexpr float kMapDistance = 2.0f;
}  // namespace

// ---- Impl helpers ----------------------------------------------------------------------------------

bool NavigationWorld::Impl::Map(const glm::vec3& p, float horizontal, dtPolyRef& ref, glm::vec3& nearest) const {
  // Zero is Detour's "no polygon" reference. findNearestPoly can report success and still leave it
  // zero when the box holds nothing, so both the status and the reference are tested. On failure
  // nearest is left as it was.
  ref = 0;
  if (!data) return false;
  // These are half extents: the search reaches one agent height up and down as well as the given
  // distance sideways.
  const float ext[3] = {horizontal, data->settings.agentHeight, horizontal};
  float out[3];
  if (dtStatusFailed(data->query->findNearestPoly(&p.x, ext, &data->filter, &ref, out)) || !ref) return false;
  nearest = {out[0], out[1], out[2]};
  return true;
}

// Tells whether a mesh point counts as being at the target. Sideways it is a circle of the
// tolerance; vertically the range is lopsided, as a target may hang up to an agent's height above
// the floor but lie only slightly below it. With height 2, climb 0.4 and cell height 0.2, a target
// from 0.8 below to 2 above is accepted.
bool NavigationWorld::Impl::Reaches(const glm::vec3& reached, const glm::vec3& target, float tolerance) const {
  glm::vec2 d(target.x - reached.x, target.z - reached.z);
  if (glm::dot(d, d) > tolerance * tolerance) return false;
  float dy = target.y - reached.y;
  const NavMeshBuildSettings& s = data->settings;
  return dy <= s.agentHeight && dy >= -(s.agentClimb + 2.0f * s.cellHeight);
}

bool NavigationWorld::Impl::PathFrom(dtPolyRef startRef, const glm::vec3& startPos, const glm::vec3& to,
                                     NavMeshPath& path, float tolerance) {
  // The result is reset first, so each early return leaves an empty, invalid path rather than the
  // caller's previous one.
  path.corners.clear();
  path.status = NavMeshPathStatus::PathInvalid;
  dtPolyRef endRef;
  glm::vec3 endPos;
  if (!startRef || !Map(to, kMapDistance, endRef, endPos)) return false;
  int n = 0;
  dtStatus st = data->query->findPath(startRef, endRef, &startPos.x, &endPos.x, &data->filter, polys, &n, kMaxPath);
  if (dtStatusFailed(st) || n == 0) return false;
  // When the end cannot be reached, findPath still succeeds with a route to the polygon nearest to
  // it and flags the result as partial.
  bool reachedEnd = polys[n - 1] == endRef && !dtStatusDetail(st, DT_PARTIAL_RESULT);
  glm::vec3 goal = endPos;
  // The corridor stops short of the end polygon, so the goal is pulled onto its last polygon; the
  // straight path must end inside the corridor.
  if (polys[n - 1] != endRef) {
    float c[3];
    if (dtStatusSucceed(data->query->closestPointOnPoly(polys[n - 1], &endPos.x, c, nullptr))) goal = {c[0], c[1], c[2]};
  }
  // ns stays zero if this call fails, which the empty-corners test below turns into a failed path.
  int ns = 0;
  data->query->findStraightPath(&startPos.x, &goal.x, polys, n, straight, straightFlags, straightRefs, &ns, kMaxPath, 0);
  for (int i = 0; i < ns; ++i) path.corners.push_back({straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]});
  if (path.corners.empty()) return false;
  // Reaching the end polygon is not enough, since Map may have moved the end by up to
  // kMapDistance. With a tolerance of 0.25, a target 1 m beyond the mesh edge still gets a route,
  // but it is reported as partial.
  path.status = reachedEnd && Reaches(goal, to, tolerance) ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
  return true;
}

// ---- the module ----------------------------------------------------------------------------------

NavigationWorld::NavigationWorld() : impl_(std::make_unique<Impl>()) {
  // This must come first only in the sense that components enabled from now on find this world;
  // those enabled earlier saw no current world and are gathered by the loop below.
  current_ = this;
  if (!World::Exists()) return;
  for (auto& s : World::Get().Scenes())
    for (auto& o : s->Objects()) {
      if (!o->ActiveInHierarchy()) continue;
      for (auto& c : o->Components()) {
        if (!c->Enabled()) continue;
        if (auto* a = dynamic_cast<NavMeshAgent*>(c.get())) AgentEnabled(a);
        if (auto* ob = dynamic_cast<NavMeshObstacle*>(c.get())) ObstacleEnabled(ob);
      }
    }
}

// The components can outlive this world. Clearing registered_ keeps their later OnDisable or
// destructor from acting on a world that never listed them, and lets a new world register them
// again.
NavigationWorld::~NavigationWorld() {
  for (NavMeshObstacle* o : impl_->obstacles) {
    o->ref_ = 0;
    o->registered_ = false;
  }
  for (NavMeshAgent* a : impl_->agents) a->registered_ = false;
  // Another world may have become current since, and it must stay so.
  if (current_ == this) current_ = nullptr;
}

bool NavigationWorld::HasMesh() const { return impl_->data != nullptr; }
int NavigationWorld::PolygonCount() const { return impl_->data ? impl_->data->PolygonCount() : 0; }
// This and the other native accessors return null without a mesh. The pointers belong to the
// current NavData, so they must not be kept across a Bake or Clear.
dtNavMesh* NavigationWorld::NativeMesh() { return impl_->data ? impl_->data->mesh : nullptr; }
dtNavMeshQuery* NavigationWorld::NativeQuery() { return impl_->data ? impl_->data->query : nullptr; }
const dtQueryFilter* NavigationWorld::NativeFilter() const { return impl_->data ? &impl_->data->filter : nullptr; }
dtTileCache* NavigationWorld::NativeTileCache() { return impl_->data ? impl_->data->cache : nullptr; }

// Drops the mesh but keeps obstacles and agents registered. The obstacle references belong to the
// tile cache being freed, so they are zeroed; the next mesh is then carved for them anew.
void NavigationWorld::Clear() {
  for (NavMeshObstacle* o : impl_->obstacles) o->ref_ = 0;
  impl_->data.reset();
  impl_->carvePending = false;
  bakedScene_ = nullptr;
  ++meshVersion_;
}

std::string NavigationWorld::CacheFileFor(const std::string& sceneName) {
  // Only plain characters reach the file name, whatever the scene is called.
  std::string safe;
  // The cast matters because isalnum is undefined for negative char values, as bytes outside ASCII
  // can be. "Level 1/A" becomes "navmesh-Level_1_A.bin".
  for (char c : sceneName) safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  if (safe.empty()) safe = "scene";
  return File::Join(File::Join(Paths::PersistentDataPath(), "cache"), "navmesh-" + safe + ".bin");
}

// Gathers world-space triangles from the scene's solid, active colliders. It only reads the scene
// and appends to out, so it needs no world.
void NavigationWorld::CollectGeometry(Scene& scene, NavMeshGeometry& out) {
  std::vector<glm::vec3> v;
  std::vector<uint32_t> idx;
  for (auto& o : scene.Objects()) {
    GameObject* g = o.get();
    if (!g->ActiveInHierarchy() || g->IsDestroyed()) continue;
    for (auto& comp : g->Components()) {
      auto* c = dynamic_cast<Collider*>(comp.get());
      if (!c || !c->IsActiveAndEnabled() || c->isTrigger || dynamic_cast<CharacterMover*>(c)) continue;
      const NavMeshModifier* mod = NavMeshModifier::For(g);
      if (mod && mod->mode == NavMeshModifierMode::Ignore) continue;
      // Include lifts only the exclusion of bodies, agents and obstacles below. Triggers, inactive
      // colliders and character movers were already dropped above, and NotWalkable does not lift
      // it either.
      bool forced = mod && mod->mode == NavMeshModifierMode::Include;
      // Things that move would leave their shape in the mesh at the place where they stood during
      // the bake.
      if (!forced && (c->AttachedRigidbody() || g->GetComponentInParent<NavMeshAgent>() ||
                      g->GetComponentInParent<NavMeshObstacle>()))
        continue;
      // AppendWorldTriangles adds to what is there, so without clearing, each collider would bring
      // along the triangles of those before it.
      v.clear();
      idx.clear();
      c->AppendWorldTriangles(v, idx);
      out.Add(v, idx, !(mod && mod->mode == NavMeshModifierMode::NotWalkable));
    }
  }
}

NavMeshBakeReport NavigationWorld::BakeScene(Scene& scene) {
  NavMeshGeometry g;
  CollectGeometry(scene, g);
  NavMeshBakeReport r = Bake(g, useCache ? CacheFileFor(scene.name) : std::string());
  // This has to follow Bake, which resets bakedScene_ because it sees only triangles and cannot
  // tell whose they are.
  if (r.ok) bakedScene_ = &scene;
  return r;
}

// Replaces the mesh from the cache file or by a fresh build. If the build yields nothing the old
// mesh is gone as well, and ok is false.
NavMeshBakeReport NavigationWorld::Bake(const NavMeshGeometry& geometry, const std::string& cacheFile) {
  auto t0 = std::chrono::steady_clock::now();
  NavMeshBakeReport r;
  // The hash takes in the settings as well as the triangles, so changing either one gives a
  // different key for the cached mesh.
  r.hash = geometry.Hash(settings);
  std::unique_ptr<NavData> data;
  if (useCache && !cacheFile.empty()) {
    std::string why;
    data = nav_detail::Load(cacheFile, r.hash, settings, why);
    if (data) {
      r.fromCache = true;
      r.cacheFile = cacheFile;
    } else if (File::Exists(cacheFile)) {
      // The warning is kept for a file that exists but was refused; a first bake with no file yet
      // passes silently.
      LogWarning("navigation cache " + cacheFile + " ignored (" + why + "), baking again");
    }
  }
  if (!data) {
    data = nav_detail::Build(geometry, settings);
    if (data && useCache && !cacheFile.empty()) {
      std::string why;
      // A failed write costs only the next load its shortcut: the mesh is still used, and the
      // report's cacheFile stays empty.
      if (nav_detail::Save(*data, r.hash, cacheFile, why))
        r.cacheFile = cacheFile;
      else
        LogWarning("navigation cache not written: " + why);
    }
  }
  bakedScene_ = nullptr;
  for (NavMeshObstacle* o : impl_->obstacles) o->ref_ = 0;  // they carve the new mesh afresh
  impl_->data = std::move(data);
  ++meshVersion_;
  r.ok = impl_->data != nullptr;
  if (r.ok) {
    // Counted before the obstacles carve, so the report describes the mesh as baked.
    r.polygons = impl_->data->PolygonCount();
    r.tilesBuilt = impl_->data->tilesBuilt;
    const dtTileCache* tc = impl_->data->cache;
    // getTileCount gives the number of slots, not of tiles in use; an empty slot has no header.
    for (int i = 0; i < tc->getTileCount(); ++i) r.tiles += tc->getTile(i)->header ? 1 : 0;
    // Runs without a tile budget, so registered obstacles are handled within the bake instead of
    // over the following frames. It must come after the references were zeroed and the new data
    // put in place.
    UpdateObstacles();
  }
  r.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  lastBake_ = r;
  return r;
}

void NavigationWorld::SceneLoaded(Scene& scene) {
  // Persistent scenes are skipped, so loading one does not replace the level's mesh.
  if (!bakeOnSceneLoad || scene.persistent) return;
  NavMeshGeometry g;
  CollectGeometry(scene, g);
  // Returning before Bake also leaves a mesh made from another scene in place.
  if (g.TriangleCount() == 0) return;  // a scene without level geometry keeps no mesh
  NavMeshBakeReport r = Bake(g, useCache ? CacheFileFor(scene.name) : std::string());
  if (r.ok) {
    bakedScene_ = &scene;
    Log("NavMesh " + scene.name + ": " + std::to_string(r.polygons) + " polygons, " +
        (r.fromCache ? "from cache" : "baked") + " in " + std::to_string(int(r.milliseconds)) + " ms");
  }
}

void NavigationWorld::SceneUnloading(Scene& scene) {
  // Only the scene the mesh came from takes it away. A mesh baked straight from triangles has no
  // scene here and survives unloading.
  if (bakedScene_ == &scene) Clear();
}

// ---- queries -------------------------------------------------------------------------------------

bool NavigationWorld::CalculatePath(const glm::vec3& from, const glm::vec3& to, NavMeshPath& path) {
  dtPolyRef start;
  glm::vec3 startPos;
  // PathFrom resets the path itself, but it is not reached when the start is off the mesh, so the
  // reset is repeated here.
  if (!impl_->Map(from, kMapDistance, start, startPos)) {
    path.corners.clear();
    path.status = NavMeshPathStatus::PathInvalid;
    return false;
  }
  return impl_->PathFrom(start, startPos, to, path, onMeshTolerance);
}

// Finds the mesh point nearest in straight 3D distance by measuring each polygon that the search
// box touches. hit is reset first and filled in only on success.
bool NavigationWorld::SamplePosition(const glm::vec3& point, NavMeshHit& hit, float maxDistance) {
  hit = NavMeshHit{};
  // Written as a negated comparison so that NaN is refused along with negative distances.
  if (!impl_->data || !(maxDistance >= 0.0f)) return false;
  NavData& d = *impl_->data;
  float r = std::min(maxDistance, 1000.0f);
  const float ext[3] = {r, r, r};
  int n = 0;
  d.query->queryPolygons(&point.x, ext, &d.filter, impl_->polys, &n, Impl::kMaxPath);
  float best = 1e30f;
  glm::vec3 bestPos{0.0f};
  for (int i = 0; i < n; ++i) {
    float c[3];
    if (dtStatusFailed(d.query->closestPointOnPoly(impl_->polys[i], &point.x, c, nullptr))) continue;
    glm::vec3 p(c[0], c[1], c[2]);
    float dist = glm::distance(p, point);
    if (dist < best) {
      best = dist;
      bestPos = p;
    }
  }
  // A full buffer means the list may have been cut short, with the nearest polygon among those
  // left out.
  if (n == Impl::kMaxPath) {
    // Too many polygons in the box to look at them all: let Detour pick one too.
    dtPolyRef ref = 0;
    float c[3];
    if (dtStatusSucceed(d.query->findNearestPoly(&point.x, ext, &d.filter, &ref, c)) && ref) {
      glm::vec3 p(c[0], c[1], c[2]);
      if (glm::distance(p, point) < best) {
        best = glm::distance(p, point);
        bestPos = p;
      }
    }
  }
  // The search box reaches further at its corners than the distance asked for: with maxDistance 1
  // a corner lies about 1.73 away.
  if (best > maxDistance) return false;
  hit.position = bestPos;
  hit.distance = best;
  hit.hit = true;
  return true;
}

// ---- obstacles -----------------------------------------------------------------------------------

void NavigationWorld::ObstacleEnabled(NavMeshObstacle* o) {
  // The constructor and OnEnable may both report the same obstacle; the flag keeps it in the list
  // once.
  if (o->registered_) return;
  o->registered_ = true;
  o->ref_ = 0;
  impl_->obstacles.push_back(o);
}

void NavigationWorld::ObstacleDisabled(NavMeshObstacle* o) {
  if (!o->registered_) return;
  o->registered_ = false;
  if (o->ref_ && impl_->data) {
    impl_->data->cache->removeObstacle(o->ref_);
    // The obstacle leaves the list here, so the pending flag is what makes the next
    // UpdateObstacles process the queued removal.
    impl_->carvePending = true;
  }
  o->ref_ = 0;
  auto& v = impl_->obstacles;
  v.erase(std::remove(v.begin(), v.end(), o), v.end());
}

// Brings the carves in line with the obstacles in two steps: queue removals and additions for what
// changed, then let the tile cache rebuild tiles. A moved obstacle is removed and added again,
// since its box is fixed once queued.
void NavigationWorld::UpdateObstacles(int tileBudget) {
  Impl& im = *impl_;
  if (!im.data) return;
  dtTileCache* tc = im.data->cache;
  const float grow = im.data->settings.agentRadius;
  for (NavMeshObstacle* o : im.obstacles) {
    if (!o->carve) {
      // The reference is given up only once the removal is queued; otherwise the next call tries
      // again.
      if (o->ref_ && dtStatusSucceed(tc->removeObstacle(o->ref_))) {
        o->ref_ = 0;
        im.carvePending = true;
      }
      continue;
    }
    // Every frame: a door swings by its transform, and size or centre may change in place.
    Transform* t = o->transform;
    glm::vec3 c = t->TransformPoint(o->center);
    // Agents are treated as points on the mesh, so the box grows sideways by their radius to keep
    // their bodies clear of it. A 1 x 2 x 0.1 door at scale 1 with radius 0.3 gives half extents
    // 0.8, 1 and 0.35.
    glm::vec3 half = glm::abs(o->size * t->LossyScale()) * 0.5f + glm::vec3(grow, 0.0f, grow);
    glm::vec3 f = t->Rotation() * glm::vec3(0, 0, 1);
    // The heading of the turned forward axis, measured from +Z towards +X: forward (1, 0, 0) gives
    // a quarter turn. Pitch and roll do not enter the carve.
    float yaw = std::atan2(f.x, f.z);
    auto differs = [](const glm::vec3& a, float yawA, const glm::vec3& b, float yawB) {
      // The thresholds keep tiny jitter from rebuilding tiles. The remainder handles the wrap:
      // 179.9 and -179.9 degrees differ by 359.8, which becomes -0.2 and counts as unchanged.
      return glm::distance(a, b) > 0.01f || std::fabs(std::remainder(yawA - yawB, 2.0f * float(M_PI))) > glm::radians(0.5f);
    };
    // Must be worked out before the last pose is overwritten just below. It compares with the
    // previous call, whereas moved compares with the pose last carved.
    const bool still = !differs(c, yaw, o->lastCenter_, o->lastYaw_);
    o->lastCenter_ = c;
    o->lastYaw_ = yaw;
    if (o->ref_) {
      bool moved = differs(c, yaw, o->carvedCenter_, o->carvedYaw_) || glm::distance(half, o->carvedHalf_) > 0.005f;
      if (!moved) continue;
      if (o->carveOnlyStationary && !still) continue;  // on its way: carve where it stops
      if (dtStatusFailed(tc->removeObstacle(o->ref_))) continue;  // queue full: next frame
      o->ref_ = 0;
      im.carvePending = true;
    }
    dtObstacleRef ref = 0;
    // If the addition cannot be queued, ref_ stays zero and the obstacle is tried again on the
    // next call, even if it has not moved since.
    if (dtStatusFailed(tc->addBoxObstacle(&c.x, &half.x, yaw, &ref)) || !ref) continue;
    o->ref_ = ref;
    o->carvedCenter_ = c;
    o->carvedHalf_ = half;
    o->carvedYaw_ = yaw;
    ++o->carves_;
    im.carvePending = true;
  }
  if (!im.carvePending) return;
  // Each call takes the queued obstacle changes, then rebuilds one tile layer.
  bool upToDate = false;
  const int calls = tileBudget > 0 ? tileBudget : 1024;
  for (int i = 0; i < calls && !upToDate; ++i)
    if (dtStatusFailed(tc->update(0.0f, im.data->mesh, &upToDate))) break;
  // The version rises once when all tiles are done, not per tile, so agents are not sent to
  // re-plan on every step. When the budget runs out first, carvePending stays set and the next
  // call carries on.
  if (upToDate) {
    im.carvePending = false;
    ++meshVersion_;
  }
}

// ---- the frame -------------------------------------------------------------------------------------

void NavigationWorld::AgentEnabled(NavMeshAgent* a) {
  if (a->registered_) return;
  a->registered_ = true;
  a->onMesh_ = false;
  impl_->agents.push_back(a);
}

void NavigationWorld::AgentDisabled(NavMeshAgent* a) {
  if (!a->registered_) return;
  a->registered_ = false;
  auto& v = impl_->agents;
  v.erase(std::remove(v.begin(), v.end(), a), v.end());
}

// Carving goes first, so that the agents step on the mesh as it stands after this frame's obstacle
// changes.
void NavigationWorld::BeforeUpdate() {
  UpdateObstacles(settings.carveTilesPerFrame);
  StepAgents(Time::deltaTime);
}

void NavigationWorld::LateFrame() {
  if (DebugDraw::enabled) DrawDebug();
}

void NavigationWorld::DrawDebug() {
  Impl& im = *impl_;
  // The mesh outline is rebuilt only when the version has changed; other frames just copy the
  // stored lines. The small lift keeps them from flickering against the floor.
  if (im.data && im.meshLinesVersion != meshVersion_) {
    im.meshLines.clear();
    const dtNavMesh* m = im.data->mesh;
    const glm::vec4 edge(0.2f, 0.7f, 1.0f, 0.6f);
    const glm::vec3 lift(0, 0.05f, 0);
    for (int i = 0; i < m->getMaxTiles(); ++i) {
      const dtMeshTile* t = m->getTile(i);
      if (!t->header) continue;
      for (int p = 0; p < t->header->polyCount; ++p) {
        const dtPoly& poly = t->polys[p];
        for (int k = 0; k < poly.vertCount; ++k) {
          const float* a = &t->verts[poly.verts[k] * 3];
          // The modulo closes the outline: in a polygon of four vertices, the last edge joins
          // vertex 3 to vertex 0.
          const float* b = &t->verts[poly.verts[(k + 1) % poly.vertCount] * 3];
          im.meshLines.push_back({glm::vec3(a[0], a[1], a[2]) + lift, glm::vec3(b[0], b[1], b[2]) + lift, edge});
        }
      }
    }
    im.meshLinesVersion = meshVersion_;
  }
  auto& lines = DebugDraw::Lines();
  lines.insert(lines.end(), im.meshLines.begin(), im.meshLines.end());
  const glm::vec4 pathColor(1.0f, 0.9f, 0.1f, 1.0f), obstacleColor(1.0f, 0.2f, 0.2f, 1.0f);
  for (NavMeshAgent* a : im.agents) {
    if (!a->HasPath()) continue;
    glm::vec3 prev = a->NextPosition();
    for (const glm::vec3& c : a->PathCorners()) {
      DebugDraw::Line(prev + glm::vec3(0, 0.1f, 0), c + glm::vec3(0, 0.1f, 0), pathColor);
      prev = c;
    }
  }
  for (NavMeshObstacle* o : im.obstacles) {
    if (!o->ref_) continue;
    glm::vec3 c = o->carvedCenter_, h = o->carvedHalf_;
    float s = std::sin(o->carvedYaw_), co = std::cos(o->carvedYaw_);
    auto corner = [&](float x, float y, float z) {
      // Turns a local corner by the carved yaw in the same sense as UpdateObstacles measures it:
      // at a quarter turn, local +Z ends up along world +X.
      return c + glm::vec3(co * x + s * z, y, -s * x + co * z);
    };
    // Goes round the footprint in order. Each pass draws one bottom edge, one top edge and one
    // upright, giving the box's twelve edges.
    const float xs[4] = {-h.x, h.x, h.x, -h.x}, zs[4] = {-h.z, -h.z, h.z, h.z};
    for (int k = 0; k < 4; ++k) {
      int n = (k + 1) % 4;
      DebugDraw::Line(corner(xs[k], -h.y, zs[k]), corner(xs[n], -h.y, zs[n]), obstacleColor);
      DebugDraw::Line(corner(xs[k], h.y, zs[k]), corner(xs[n], h.y, zs[n]), obstacleColor);
      DebugDraw::Line(corner(xs[k], -h.y, zs[k]), corner(xs[k], h.y, zs[k]), obstacleColor);
    }
  }
}

// ---- the static facade -------------------------------------------------------------------------------

bool NavMesh::CalculatePath(const glm::vec3& from, const glm::vec3& to, NavMeshPath& path, int) {
  // The trailing int is ignored; the world's own filter decides which polygons count.
  if (NavigationWorld* w = NavigationWorld::Current()) return w->CalculatePath(from, to, path);
  path.Clear();
  return false;
}

bool NavMesh::SamplePosition(const glm::vec3& point, NavMeshHit& hit, float maxDistance, int) {
  if (NavigationWorld* w = NavigationWorld::Current()) return w->SamplePosition(point, hit, maxDistance);
  hit = NavMeshHit{};
  return false;
}

// Adds up the segments between neighbouring corners, so an empty list or a single corner gives
// zero. (0,0,0), (3,0,4), (3,0,5) gives 5 + 1 = 6.
float NavMesh::PathLength(const std::vector<glm::vec3>& corners) {
  float len = 0.0f;
  for (size_t i = 1; i < corners.size(); ++i) len += glm::distance(corners[i - 1], corners[i]);
  return len;
}

float NavMesh::PathLength(const NavMeshPath& path) { return PathLength(path.corners); }

bool NavMesh::HasData() {
  NavigationWorld* w = NavigationWorld::Current();
  return w && w->HasMesh();
}

}  // namespace hw
