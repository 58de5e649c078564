/*
 * Walks a component along the navigation mesh. Each frame NavigationWorld::StepAgents calls Tick,
 * which brings the corridor in line with the mesh and the transform, replans a stale route, lets
 * Steer turn the next corner into a desired velocity, and then moves and turns the transform where
 * the flags allow it. Remap ties the agent to a polygon and has to succeed before Replan can fill
 * the corridor or Steer can read it. nextPosition_ mirrors the corridor's position on the mesh:
 * baseOffset is taken off when the transform is read and put back when it is written.
 */
#include "engine/navigation/NavMeshAgent.h"

#include <algorithm>
#include <cmath>

#include <DetourPathCorridor.h>

#include "engine/navigation/NavInternal.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/tasks/Time.h"

namespace hw {

namespace {
constexpr int kMaxCorners = 32;
// Sideways reach in metres when a position or a destination is mapped to the mesh; anything
// farther counts as off it.
constexpr float kMapDistance = 2.0f;
constexpr float kArrived = 0.05f;  // closer than this to the end counts as there

// Null both without a world and without a mesh, so callers need one check.
NavigationWorld::Impl* Nav() {
  NavigationWorld* w = NavigationWorld::Current();
  return w && w->HasMesh() ? &w->Internals() : nullptr;
}
}  // namespace

// Keeps Detour's types out of the header. The corridor holds kMaxPath polygons, the same as the
// query scratch, so a full findPath result fits.
struct NavMeshAgent::State {
  dtPathCorridor corridor;
  glm::vec3 simVelocity{0.0f};
  float corners[kMaxCorners * 3];
  unsigned char flags[kMaxCorners];
  dtPolyRef refs[kMaxCorners];
  State() { corridor.init(NavigationWorld::Impl::kMaxPath); }
};

NavMeshAgent::NavMeshAgent() : state_(std::make_unique<State>()) {}
NavMeshAgent::~NavMeshAgent() {
  // Freed without OnDisable (its object went without hooks): the module must not keep it.
  if (NavigationWorld* w = NavigationWorld::Current(); w && registered_) w->AgentDisabled(this);
}

void NavMeshAgent::OnEnable() {
  if (NavigationWorld* w = NavigationWorld::Current()) w->AgentEnabled(this);
}

// ResetPath has to run while onMesh_ is still set, because it shortens the corridor only then.
// With onMesh_ cleared, the first Tick after enabling maps the agent again from its transform.
void NavMeshAgent::OnDisable() {
  ResetPath();
  velocity_ = desiredVelocity_ = glm::vec3(0.0f);
  state_->simVelocity = glm::vec3(0.0f);
  onMesh_ = false;
  if (NavigationWorld* w = NavigationWorld::Current()) w->AgentDisabled(this);
}

// Success leaves a corridor of one polygon, so a planned route is lost until Replan runs. Failure
// clears onMesh_ and leaves the corridor and nextPosition_ as they were.
bool NavMeshAgent::Remap(const glm::vec3& at) {
  NavigationWorld::Impl* nav = Nav();
  dtPolyRef ref;
  glm::vec3 p;
  if (!nav || !nav->Map(at, kMapDistance, ref, p)) {
    onMesh_ = false;
    return false;
  }
  state_->corridor.reset(ref, &p.x);
  nextPosition_ = p;
  onMesh_ = true;
  seenMeshVersion_ = NavigationWorld::Current()->MeshVersion();
  return true;
}

bool NavMeshAgent::Replan() {
  NavigationWorld::Impl* nav = Nav();
  replanTimer_ = 0.0f;
  if (!nav || !onMesh_) {
    hasPath_ = false;
    pathStatus_ = NavMeshPathStatus::PathInvalid;
    return false;
  }
  nav_detail::NavData& d = *nav->data;
  dtPathCorridor& c = state_->corridor;
  // Rebuilding a tile can invalidate the polygon underfoot, so the start is mapped again before
  // the search uses it.
  if (!d.query->isValidPolyRef(c.getFirstPoly(), &d.filter) && !Remap(nextPosition_)) return false;
  dtPolyRef endRef;
  glm::vec3 endPos;
  if (!nav->Map(destination_, kMapDistance, endRef, endPos)) {
    hasPath_ = false;
    pathStatus_ = NavMeshPathStatus::PathInvalid;
    return false;
  }
  int n = 0;
  // The result lands in scratch shared by the whole world; setCorridor below copies it out before
  // another query overwrites it.
  dtStatus st = d.query->findPath(c.getFirstPoly(), endRef, c.getPos(), &endPos.x, &d.filter, nav->polys, &n,
                                  NavigationWorld::Impl::kMaxPath);
  if (dtStatusFailed(st) || n == 0) {
    hasPath_ = false;
    pathStatus_ = NavMeshPathStatus::PathInvalid;
    return false;
  }
  glm::vec3 goal = endPos;
  bool reached = nav->polys[n - 1] == endRef && !dtStatusDetail(st, DT_PARTIAL_RESULT);
  // The search stopped short of the end polygon, so the goal becomes the point of the last polygon
  // reached that lies closest to the target.
  if (nav->polys[n - 1] != endRef) {
    float cp[3];
    if (dtStatusSucceed(d.query->closestPointOnPoly(nav->polys[n - 1], &endPos.x, cp, nullptr))) goal = {cp[0], cp[1], cp[2]};
  }
  c.setCorridor(&goal.x, nav->polys, n);
  hasPath_ = true;
  float tol = NavigationWorld::Current()->onMeshTolerance;
  // Ending in the right polygon is not enough: Map may have pulled the target up to 2 m sideways,
  // so the goal must also reach the original destination.
  pathStatus_ = reached && nav->Reaches(goal, destination_, tol) ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
  return true;
}

// Derives corners_, remainingDistance_ and desiredVelocity_ from the corridor without moving the
// agent, so Tick can call it again after a move.
void NavMeshAgent::Steer() {
  desiredVelocity_ = glm::vec3(0.0f);
  NavigationWorld::Impl* nav = Nav();
  if (!hasPath_ || !nav || !onMesh_) {
    corners_.clear();
    remainingDistance_ = 0.0f;
    return;
  }
  nav_detail::NavData& d = *nav->data;
  State& s = *state_;
  int n = s.corridor.findCorners(s.corners, s.flags, s.refs, kMaxCorners, d.query, &d.filter);
  corners_.clear();
  glm::vec3 pos = nextPosition_;
  float remaining = 0.0f;
  glm::vec3 prev = pos;
  for (int i = 0; i < n; ++i) {
    glm::vec3 c(s.corners[i * 3], s.corners[i * 3 + 1], s.corners[i * 3 + 2]);
    corners_.push_back(c);
    remaining += glm::distance(prev, c);
    prev = c;
  }
  remainingDistance_ = remaining;
  // At most 32 corners are fetched. Unless the last one carries the end flag, `remaining` covers
  // just part of the route and must not trigger arrival or braking.
  bool endInSight = n == 0 || (s.flags[n - 1] & DT_STRAIGHTPATH_END);
  if (n == 0 || (endInSight && remaining <= std::max(stoppingDistance, kArrived)) || isStopped) return;
  glm::vec3 dir = corners_[0] - pos;
  // A corner within 1 cm sideways gives no usable direction, so the next one is taken.
  if (glm::length(glm::vec2(dir.x, dir.z)) < 0.01f && n > 1) dir = corners_[1] - pos;
  float len = glm::length(dir);
  if (len < 1e-5f) return;
  float want = std::max(speed, 0.0f);
  // The highest speed that still stops in the distance left, v = sqrt(2ad). With acceleration 8, 1
  // m left allows 4 m/s, which a speed of 3.5 never notices; 0.25 m left allows 2 m/s.
  if (autoBraking && endInSight) want = std::min(want, std::sqrt(2.0f * std::max(acceleration, 0.1f) * std::max(0.0f, remaining - stoppingDistance)));
  desiredVelocity_ = dir / len * want;
  // Straighten the path towards the next corner when it is in sight.
  const glm::vec3& look = corners_[std::min(1, n - 1)];
  // The look-ahead is 30 radii: 15 m for the default radius of 0.5, and never below 3 m.
  s.corridor.optimizePathVisibility(&look.x, 30.0f * std::max(radius, 0.1f), d.query, &d.filter);
}

void NavMeshAgent::Tick(float dt) {
  NavigationWorld* w = NavigationWorld::Current();
  NavigationWorld::Impl* nav = Nav();
  if (!nav) {
    onMesh_ = false;
    desiredVelocity_ = velocity_ = glm::vec3(0.0f);
    return;
  }
  nav_detail::NavData& d = *nav->data;
  State& s = *state_;
  const glm::vec3 up(0, 1, 0);
  glm::vec3 here = transform->Position() - up * baseOffset;
  if (!onMesh_ && !Remap(here)) {
    desiredVelocity_ = velocity_ = glm::vec3(0.0f);
    return;
  }
  if (seenMeshVersion_ != w->MeshVersion()) {
    // Carving or a new bake: the polygons changed under the agent.
    seenMeshVersion_ = w->MeshVersion();
    if (!d.query->isValidPolyRef(s.corridor.getFirstPoly(), &d.filter)) Remap(nextPosition_);
    if (hasPath_) Replan();
  }
  // Taken before the transform is read, so velocity_ also counts movement made by something else.
  glm::vec3 before = nextPosition_;
  uint32_t tv = transform->Version();
  if (!updatePosition || tv != seenTransformVersion_) {
    // Moved by something else (a locomotion driver, a teleport).
    if (glm::distance(here, nextPosition_) > 2.0f) {
      if (Remap(here) && hasPath_) Replan();
    } else {
      // Up to 2 m the corridor slides along the mesh and keeps its route; a longer jump is mapped
      // afresh and replanned.
      s.corridor.movePosition(&here.x, d.query, &d.filter);
      const float* p = s.corridor.getPos();
      nextPosition_ = {p[0], p[1], p[2]};
    }
    seenTransformVersion_ = tv;
  }
  if (hasPath_) {
    replanTimer_ += dt;
    // Checks the next 16 polygons of the corridor. A partial path is tried again after a second,
    // since the way may have opened; Replan zeroes the timer whether or not it succeeds.
    if (!s.corridor.isValid(16, d.query, &d.filter) ||
        (pathStatus_ == NavMeshPathStatus::PathPartial && replanTimer_ > 1.0f))
      Replan();
  }
  Steer();
  if (updatePosition) {
    // The velocity changes by at most acceleration * dt: 0.16 m/s in a frame of 0.02 s at the
    // default 8.
    s.simVelocity = math::MoveTowards(s.simVelocity, desiredVelocity_, std::max(acceleration, 0.0f) * dt);
    if (glm::length(s.simVelocity) > 1e-5f && dt > 0.0f) {
      glm::vec3 target = nextPosition_ + s.simVelocity * dt;
      // The corridor stops at the mesh's edge, so the position is read back rather than taken from
      // `target`.
      s.corridor.movePosition(&target.x, d.query, &d.filter);
      const float* p = s.corridor.getPos();
      nextPosition_ = {p[0], p[1], p[2]};
      transform->SetPosition(nextPosition_ + up * baseOffset);
      // Remembers the agent's own write; otherwise the next Tick would take it for an outside
      // move.
      seenTransformVersion_ = transform->Version();
      Steer();  // remaining distance as of the new place
    }
  }
  velocity_ = dt > 0.0f ? (nextPosition_ - before) / dt : glm::vec3(0.0f);
  if (updateRotation && dt > 0.0f) {
    // Measured velocity is used when something else does the moving, because simVelocity is not
    // updated then.
    glm::vec3 face = updatePosition ? s.simVelocity : velocity_;
    face.y = 0.0f;
    if (glm::length(face) > 0.05f) {
      glm::quat want = math::LookRotation(glm::normalize(face));
      transform->SetRotation(math::RotateTowards(transform->Rotation(), want, std::max(angularSpeed, 0.0f) * dt));
      seenTransformVersion_ = transform->Version();
    }
  }
}

// The destination is stored even on failure. Steering at once makes the corners and the desired
// velocity readable before the next Tick.
bool NavMeshAgent::SetDestination(const glm::vec3& target) {
  destination_ = target;
  if (!Nav() || !registered_) return false;
  if (!onMesh_ && !Remap(transform->Position() - glm::vec3(0, baseOffset, 0))) return false;
  if (!Replan()) return false;
  Steer();
  return true;
}

// simVelocity is kept, so a walking agent slows at its acceleration instead of stopping dead.
void NavMeshAgent::ResetPath() {
  hasPath_ = false;
  corners_.clear();
  remainingDistance_ = 0.0f;
  desiredVelocity_ = glm::vec3(0.0f);
  if (onMesh_) state_->corridor.reset(state_->corridor.getFirstPoly(), &nextPosition_.x);
}

// On failure the transform stays put, and the next Tick tries to map the agent from there.
bool NavMeshAgent::Warp(const glm::vec3& position) {
  if (!Remap(position - glm::vec3(0, baseOffset, 0))) return false;
  ResetPath();
  velocity_ = desiredVelocity_ = state_->simVelocity = glm::vec3(0.0f);
  transform->SetPosition(nextPosition_ + glm::vec3(0, baseOffset, 0));
  seenTransformVersion_ = transform->Version();
  return true;
}

bool NavMeshAgent::CalculatePath(const glm::vec3& target, NavMeshPath& path) const {
  NavigationWorld* w = NavigationWorld::Current();
  NavigationWorld::Impl* nav = Nav();
  if (!nav) {
    path.Clear();
    return false;
  }
  // Starting from the polygon already known saves a search for the nearest one.
  if (onMesh_ && nav->data->query->isValidPolyRef(state_->corridor.getFirstPoly(), &nav->data->filter))
    return nav->PathFrom(state_->corridor.getFirstPoly(), nextPosition_, target, path, w->onMeshTolerance);
  return w->CalculatePath(transform->Position() - glm::vec3(0, baseOffset, 0), target, path);
}

void NavigationWorld::StepAgents(float dt) {
  // Index loop: an agent's move may enable or disable others through transform hooks.
  for (size_t i = 0; i < impl_->agents.size(); ++i) {
    NavMeshAgent* a = impl_->agents[i];
    if (a->IsActiveAndEnabled()) a->Tick(dt);
  }
}

HW_COMPONENT(NavMeshAgent) {
  t.Field("speed", &NavMeshAgent::speed)
      .Field("angularSpeed", &NavMeshAgent::angularSpeed)
      .Field("acceleration", &NavMeshAgent::acceleration)
      .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .Field("radius", &NavMeshAgent::radius)
      .Field("height", &NavMeshAgent::height)
      .Field("baseOffset", &NavMeshAgent::baseOffset)
      .Field("autoBraking", &NavMeshAgent::autoBraking)
      .Field("updatePosition", &NavMeshAgent::updatePosition)
      .Field("updateRotation", &NavMeshAgent::updateRotation)
      .Field("isStopped", &NavMeshAgent::isStopped)
      .ExposeGetter("hasPath", [](const NavMeshAgent& a) { return a.HasPath(); })
      .ExposeGetter("remainingDistance", [](const NavMeshAgent& a) { return a.RemainingDistance(); })
      .ExposeGetter("destination", [](const NavMeshAgent& a) { return a.Destination(); })
      .ExposeGetter("velocity", [](const NavMeshAgent& a) { return a.Velocity(); })
      .ExposeGetter("enabled", [](const NavMeshAgent& a) { return a.Enabled(); });
}

}  // namespace hw
