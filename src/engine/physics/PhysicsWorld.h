#pragma once
// The physics module: a Bullet world stepped once per fixed physics step, with exactly one
// internal substep so that the same inputs give the same result every run.
//
// Each step: changed transforms are pushed into the bodies (static and kinematic bodies
// follow their transform; a dynamic body whose transform was moved from outside is
// teleported), the world steps, dynamic bodies write their pose back, and trigger and
// collision events go to the scripts on both objects. The same sync runs once a frame
// before the scripts' updates (and on SyncTransforms).
//
// A sync costs what changed, bar one compare per collider: each body watches its transform, so
// a move (its own, an ancestor's, a new parent) queues it; rigid bodies' fields are compared
// over the rigid bodies only; the colliders' shape fields, plain fields written in place, are
// the one thing read for every collider, field by field (static colliders at rest cost that
// compare and nothing else).
//
// Triggers: a pair raises events when one side is a trigger, the other side any collider
// on a layer it collides with, and at least one side moves (a rigid body, dynamic or
// kinematic, a collider under one, or a character mover). Enter comes on the first step
// the two overlap, Stay on every later step while they do, Exit on the first step they no
// longer do. A collider that is disabled, destroyed or deactivated while overlapping gets
// its exits at once, while both sides are still alive. Within a step, exits come first,
// then enters, then stays, each in a fixed order.
//
// Collisions: OnCollisionEnter on both objects when two solid colliders start touching and
// one of them is a dynamic body.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/Physics.h"
#include "engine/scene/World.h"

class btDiscreteDynamicsWorld;

namespace hw {

class CharacterMover;
class Collider;
class Rigidbody;

class PhysicsWorld : public EngineModule {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;

  // The module of the current world, or null when the app added none.
  static PhysicsWorld* Current() { return current_; }

  const char* Name() const override { return "Physics"; }
  ModulePhase Phase() const override { return ModulePhase::Physics; }
  void FixedStep(float dt) override;
  void BeforeUpdate() override;

  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
               uint32_t layerMask, QueryTriggers triggers);
  int RaycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<RaycastHit>& hits,
                 float maxDistance, uint32_t layerMask, QueryTriggers triggers);
  void SyncTransforms();

  size_t BodyCount() const;
  uint64_t StepCount() const { return steps_; }
  // The Bullet world itself, for benchmarks that compare against the raw library.
  btDiscreteDynamicsWorld* NativeWorld();

  // Called by the components.
  void ColliderEnabled(Collider* c);
  void ColliderDisabled(Collider* c);
  void ColliderChanged(Collider* c);
  void RigidbodyEnabled(Rigidbody* rb);
  void RigidbodyDisabled(Rigidbody* rb);
  void RigidbodyChanged(Rigidbody* rb);  // kinematic flag, mass, gravity or damping
  // A component freed while still registered (its object went without its hooks running):
  // it leaves quietly, without events, and nothing keeps a pointer to it.
  void ColliderDestroyed(Collider* c);
  void RigidbodyDestroyed(Rigidbody* rb);
  uint32_t MoveCharacter(CharacterMover* m, const glm::vec3& motion);
  void ApplyGravity();

  struct Impl;

 private:
  void Sync(bool checkShapes);
  static inline PhysicsWorld* current_ = nullptr;
  std::unique_ptr<Impl> impl_;
  uint64_t steps_ = 0;
};

}  // namespace hw
