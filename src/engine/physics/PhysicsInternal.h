#pragma once
// Inside the physics module only: the Bullet side of a body and the world's private state,
// shared by the module's source files (bodies, sync, step, queries, the character mover).
// Game code never includes this.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace hw {
class Collider;
class Component;
class GameObject;
class Rigidbody;
class CharacterMover;
}  // namespace hw

namespace hw::physics_detail {

enum class Kind : uint8_t { Static, Kinematic, Dynamic };

// A kinematic body reads its pose from here when the world steps, so Bullet derives its
// velocity from the move.
struct TargetMotionState : btMotionState {
  btTransform target = btTransform::getIdentity();
  void getWorldTransform(btTransform& t) const override { t = target; }
  void setWorldTransform(const btTransform&) override {}
};

// A body watches the transform it follows: a move queues it for the next sync, so bodies
// whose transforms stay put cost nothing per frame.
struct Body final : PoseWatcher {
  Kind kind = Kind::Static;
  bool trigger = false;
  bool moving = false;         // counts as the moving side of a trigger pair
  CharacterMover* mover = nullptr;
  GameObject* owner = nullptr;         // the object whose transform the body follows or writes
  Rigidbody* rigidbody = nullptr;      // the rigid body that owns it or that it is attached to
  bool ownedByRigidbody = false;       // built from the colliders of rigidbody's own object
  std::vector<Collider*> colliders;    // compound child order; one entry for a simple body
  std::unique_ptr<btCollisionShape> shape;
  std::vector<std::unique_ptr<btCollisionShape>> parts;  // compound children and wrapped shapes
  std::unique_ptr<btTriangleIndexVertexArray> meshData;
  std::vector<float> meshVertices;
  std::vector<int> meshIndices;
  TargetMotionState motion;
  std::unique_ptr<btRigidBody> object;
  uint64_t serial = 0;            // creation order: syncs walk moved bodies in it
  uint32_t syncedVersion = 0;
  glm::vec3 builtScale{1.0f};
  glm::vec3 eventVelocity{0.0f};  // the velocity collisions report for this step
  // A dynamic body's velocity before the previous step: a contact starts slowing a body the
  // step before it touches (speculative and swept contacts), so an impact that began then is
  // reported at this speed.
  glm::vec3 lastStepVelocity{0.0f};
  bool inWorld = false;
  bool queued = false;                 // on the world's list of moved bodies
  std::vector<Body*>* moved = nullptr;  // that list (capacity kept for every body)

  void PoseChanged(Transform&) override {
    if (queued) return;
    queued = true;
    moved->push_back(this);
  }

  Collider* ColliderAt(int index) const {
    if (colliders.size() == 1 || index < 0 || size_t(index) >= colliders.size()) return colliders.front();
    return colliders[size_t(index)];
  }
};

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(float(v.x()), float(v.y()), float(v.z())); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) {
  return glm::quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
}

inline const Body* BodyOf(const btCollisionObject* o) {
  return o ? static_cast<const Body*>(o->getUserPointer()) : nullptr;
}
inline Body* BodyOf(btCollisionObject* o) { return o ? static_cast<Body*>(o->getUserPointer()) : nullptr; }

// Bullet damps by a fraction per second; our drag is per second like a rate.
inline btScalar Damping(float drag) {
  float d = 1.0f - std::exp(-(drag > 0.0f ? drag : 0.0f));
  return btScalar(d < 0.0f ? 0.0f : d > 1.0f ? 1.0f : d);
}

// Whether Bullet should look at two bodies at all (PhysicsBodies.cpp).
bool PairWanted(const Body* a, const Body* b);

struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return PairWanted(BodyOf(static_cast<const btCollisionObject*>(p0->m_clientObject)),
                      BodyOf(static_cast<const btCollisionObject*>(p1->m_clientObject)));
  }
};

// Checks again every step, so a layer changed at run time takes effect on existing pairs.
struct LayerDispatcher : btCollisionDispatcher {
  using btCollisionDispatcher::btCollisionDispatcher;
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    return PairWanted(BodyOf(a), BodyOf(b)) && btCollisionDispatcher::needsCollision(a, b);
  }
};

// Bullet's world, with the swept contacts of its last step in view: they slow a fast body
// the step before its ordinary contact appears.
struct DynamicsWorld : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  const btAlignedObjectArray<btPersistentManifold*>& SweptContacts() const { return m_predictiveManifolds; }
};

// One hit of a ray that reports every hit, before it becomes a RaycastHit.
struct RayRecord {
  btScalar fraction;
  const btCollisionObject* object;
  btVector3 normal;
  int child;
};

// Pairs sort by the registration order of their two colliders.
inline uint64_t PairKey(uint32_t sa, uint32_t sb) {
  uint32_t lo = sa < sb ? sa : sb, hi = sa < sb ? sb : sa;
  return (uint64_t(lo) << 32) | hi;
}

// Calls f on every active, enabled component of an active object (the scripts that hear of
// triggers and collisions).
template <class F> void ForScripts(GameObject* g, F&& f) {
  if (!g->ActiveInHierarchy()) return;
  const auto& comps = g->Components();
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (c->IsActiveAndEnabled()) f(c);
  }
}

}  // namespace hw::physics_detail

namespace hw {

struct PhysicsWorld::Impl {
  using Body = physics_detail::Body;

  btDefaultCollisionConfiguration config;
  physics_detail::LayerDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  physics_detail::DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  physics_detail::PairFilter filter;
  std::vector<std::unique_ptr<Body>> bodies;  // creation order, so every run walks them alike
  std::vector<Body*> movingBodies;            // the kinematic and dynamic ones, in creation order
  std::vector<Body*> moved, syncing;          // bodies whose transform moved since the last sync
  // A registered collider whose shape fields each sync compares, with the fields its body
  // was built from. Boxes, spheres and capsules are compared here without a virtual call.
  enum class ShapeKind : uint32_t { Box, Sphere, Capsule, Other };
  struct ShapeWatch {
    Collider* collider;
    ShapeKind kind;
    Collider::ShapeFields built;
  };
  std::vector<ShapeWatch> shapeWatch;
  std::vector<Collider*> reshaped;            // scratch: those whose fields changed
  uint32_t nextSerial = 0;
  uint64_t nextBodySerial = 0;

  struct TriggerPair {
    uint64_t key;
    Collider* a;  // lower serial
    Collider* b;
    bool entered;
  };
  struct Touch {
    uint64_t key;
    Collider* a;
    Collider* b;
    btVector3 point;
    btVector3 normal;  // from b towards a
    btScalar depth;
  };
  std::vector<TriggerPair> triggers, nextTriggers;
  std::vector<Touch> touches, nextTouches;
  enum class Ev : uint8_t { Exit, Enter, Stay };
  struct TriggerEvent {
    Ev kind;
    Collider* a;
    Collider* b;
  };
  std::vector<TriggerEvent> triggerEvents, orderedEvents;
  std::vector<Touch> collisionEvents;
  // Pairs of bodies (by serial) whose contacts acted in this step and in the one before,
  // touching or not yet: a new touch of a pair engaged the step before began slowing then.
  std::vector<std::pair<uint64_t, uint64_t>> engaged, lastEngaged;
  std::vector<physics_detail::RayRecord> rayHits;

  Impl() {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.setForceUpdateAllAabbs(false);  // static bodies update their box when they move
    world.setGravity(physics_detail::ToBt(Physics::Gravity()));
  }

  // Building bodies (PhysicsBodies.cpp).
  static std::unique_ptr<btCollisionShape> Shape(Collider* c, const glm::vec3& scale, bool mustBeConvex, Body& body);
  static btTransform PoseOf(const Body& b);
  Body* CreateBody(std::vector<Collider*> colliders, Rigidbody* rb, bool owned);
  void WakeAround(btCollisionObject* o);
  void DestroyBody(Body* b);
  static Rigidbody* RegisteredRigidbody(GameObject* g);
  static Rigidbody* AttachedRegistered(Collider* c);
  void RebuildObject(GameObject* g);
  void RebuildHierarchy(GameObject* g);
  void WatchShape(Collider* c);
  void UnwatchShape(Collider* c);
  void NoteShapeBuilt(Collider* c);
  static bool ShapeChanged(const ShapeWatch& w);

  // Keeping bodies in step with what scripts changed (PhysicsWorld.cpp).
  void ApplyRigidbodyFields(PhysicsWorld& module);
  void RebuildChangedShapes();
  void FollowMovedTransforms();

  // One physics step, in its order (PhysicsStep.cpp).
  void Simulate(float dt);
  void WriteBack();
  void CollectContacts();
  void NoteEngaged(const btPersistentManifold* m);
  void DiffPairs();
  void DeliverTriggers();
  void DeliverCollisions();
};

}  // namespace hw
