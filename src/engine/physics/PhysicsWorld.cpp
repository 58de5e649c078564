#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/tasks/Time.h"

namespace hw {

using namespace physics_detail;

namespace {

// Rays and sweeps need a finite end.
constexpr float kMaxQueryDistance = 100000.0f;
// Solid contacts closer than this count as touching (Bullet keeps points a little apart).
constexpr btScalar kTouchDistance = 0.01f;

const Body* BodyOf(const btCollisionObject* o) { return o ? static_cast<const Body*>(o->getUserPointer()) : nullptr; }
Body* BodyOf(btCollisionObject* o) { return o ? static_cast<Body*>(o->getUserPointer()) : nullptr; }

bool LayersTouch(const Body* a, const Body* b) {
  return (Physics::LayerCollisionMask(a->owner->layer) >> uint32_t(b->owner->layer & 31)) & 1u;
}

// The group a body moves with: parts of one rigid body, or of one character, never touch.
const void* Group(const Body* b) {
  if (b->rigidbody) return b->rigidbody;
  if (b->mover) return b->mover;
  return nullptr;
}

// Whether Bullet should look at two bodies at all. Static pairs never matter; solid pairs
// matter only with a dynamic side; trigger pairs with a moving side.
bool PairWanted(const Body* a, const Body* b) {
  if (!a || !b || a == b) return false;
  if (!a->moving && !b->moving) return false;
  if (!a->trigger && !b->trigger && a->kind != Kind::Dynamic && b->kind != Kind::Dynamic) return false;
  if (a->owner == b->owner) return false;
  const void* ga = Group(a);
  if (ga && ga == Group(b)) return false;
  return LayersTouch(a, b);
}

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

bool RayAccepts(const btCollisionObject* o, uint32_t mask, bool triggers) {
  const Body* b = BodyOf(o);
  if (!b || (b->trigger && !triggers)) return false;
  return (mask >> uint32_t(b->owner->layer & 31)) & 1u;
}

struct ClosestRay : btCollisionWorld::RayResultCallback {
  uint32_t mask;
  bool triggers;
  btVector3 normal{0, 0, 0};
  int child = -1;
  ClosestRay(uint32_t m, bool t) : mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return RayAccepts(static_cast<const btCollisionObject*>(p->m_clientObject), mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorld ? r.m_hitNormalLocal : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }
};

struct AllRays : btCollisionWorld::RayResultCallback {
  struct Hit {
    btScalar fraction;
    const btCollisionObject* object;
    btVector3 normal;
    int child;
  };
  uint32_t mask;
  bool triggers;
  std::vector<Hit>& hits;  // the world's scratch list: a ray per frame allocates nothing
  AllRays(uint32_t m, bool t, std::vector<Hit>& out) : mask(m), triggers(t), hits(out) { hits.clear(); }
  bool needsCollision(btBroadphaseProxy* p) const override {
    return RayAccepts(static_cast<const btCollisionObject*>(p->m_clientObject), mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    m_collisionObject = r.m_collisionObject;
    btVector3 n = normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({r.m_hitFraction, r.m_collisionObject, n, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1});
    return m_closestHitFraction;  // keep going: every hit
  }
};

// What a character's capsule is blocked by: solid colliders on layers its own layer touches,
// never itself or anything it carries.
struct MoverFilter {
  const Body* self;
  uint32_t layers;
  const Transform* root;
  bool Accept(const btCollisionObject* o) const {
    const Body* b = BodyOf(o);
    if (!b || b == self || b->trigger) return false;
    if (!((layers >> uint32_t(b->owner->layer & 31)) & 1u)) return false;
    if (b->mover == self->mover) return false;
    return !b->owner->transform->IsChildOf(root);
  }
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  MoverFilter filter;
  btVector3 dir;
  btVector3 normal{0, 0, 0};
  btVector3 point{0, 0, 0};
  SweepCallback(const MoverFilter& f, const btVector3& d) : filter(f), dir(d) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return filter.Accept(static_cast<const btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    btVector3 n = normalInWorld ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // A surface we are moving away from (or along) does not stop the move.
    if (n.dot(dir) > btScalar(-1e-4)) return m_closestHitFraction;
    if (r.m_hitFraction < m_closestHitFraction) {
      m_closestHitFraction = r.m_hitFraction;
      normal = n;
      point = r.m_hitPointLocal;  // world space for convex sweeps
    }
    return m_closestHitFraction;
  }
};

struct MoverRay : btCollisionWorld::RayResultCallback {
  MoverFilter filter;
  btVector3 normal{0, 0, 0};
  explicit MoverRay(const MoverFilter& f) : filter(f) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return filter.Accept(static_cast<const btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorld ? r.m_hitNormalLocal : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
  MoverFilter filter;
  const btCollisionObject* self;
  btScalar deepest = 0;
  btVector3 push{0, 0, 0};
  PenetrationCallback(const MoverFilter& f, const btCollisionObject* s) : filter(f), self(s) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return filter.Accept(static_cast<const btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    btScalar d = cp.getDistance();
    if (d < deepest) {
      // The normal on B points towards A; push the capsule out along it.
      bool selfIsA = w0->getCollisionObject() == self;
      if (!selfIsA && w1->getCollisionObject() != self) return 0;
      const btCollisionObject* other = selfIsA ? w1->getCollisionObject() : w0->getCollisionObject();
      if (!filter.Accept(other)) return 0;
      deepest = d;
      push = (selfIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB) * -d;
    }
    return 0;
  }
};

struct WakeCallback : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* p) override {
    auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
    const Body* b = BodyOf(o);
    if (b && b->kind == Kind::Dynamic && !o->isActive()) o->activate(true);
    return true;
  }
};

// Pairs sort by the registration order of their two colliders.
uint64_t PairKey(uint32_t sa, uint32_t sb) {
  uint32_t lo = std::min(sa, sb), hi = std::max(sa, sb);
  return (uint64_t(lo) << 32) | hi;
}

template <class F> void ForScripts(GameObject* g, F&& f) {
  if (!g->ActiveInHierarchy()) return;
  const auto& comps = g->Components();
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (c->IsActiveAndEnabled()) f(c);
  }
}

float MaxAbs(const glm::vec3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// Bullet damps by a fraction per second; our drag is per second like a rate.
btScalar Damping(float drag) { return btScalar(std::clamp(1.0f - std::exp(-std::max(drag, 0.0f)), 0.0f, 1.0f)); }

}  // namespace

// ---- the world -------------------------------------------------------------------------------

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  LayerDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  std::vector<std::unique_ptr<Body>> bodies;  // creation order, so every run walks them alike
  uint32_t nextSerial = 0;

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
  std::vector<AllRays::Hit> rayHits;

  static std::unique_ptr<btCollisionShape> Shape(Collider* c, const glm::vec3& scale, bool mustBeConvex, Body& body);
  static btTransform PoseOf(const Body& b);
  static Body* CreateBody(Impl& im, std::vector<Collider*> colliders, Rigidbody* rb, bool owned);
  static void WakeAround(Impl& im, btCollisionObject* o);
  static void DestroyBody(Impl& im, Body* b);
  static Rigidbody* RegisteredRigidbody(GameObject* g);
  static Rigidbody* AttachedRegistered(Collider* c);
  static void RebuildObject(Impl& im, GameObject* g);
  static void RebuildHierarchy(Impl& im, GameObject* g);

  Impl() {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.setForceUpdateAllAabbs(false);  // static bodies update their box when they move
    world.setGravity(ToBt(Physics::Gravity()));
  }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
  current_ = this;
  if (!World::Exists()) return;
  // Objects built before the module was added join now.
  std::vector<Collider*> colliders;
  std::vector<Rigidbody*> bodies;
  for (auto& s : World::Get().Scenes())
    for (auto& o : s->Objects()) {
      if (!o->ActiveInHierarchy()) continue;
      o->GetComponents<Collider>(colliders);
      o->GetComponents<Rigidbody>(bodies);
    }
  for (Rigidbody* rb : bodies)
    if (rb->Enabled()) rb->registered_ = true;
  for (Collider* c : colliders)
    if (c->Enabled()) ColliderEnabled(c);
}

PhysicsWorld::~PhysicsWorld() {
  for (auto& b : impl_->bodies) {
    for (Collider* c : b->colliders) {
      c->body_ = nullptr;
      c->registered_ = false;
    }
    if (b->ownedByRigidbody && b->rigidbody) b->rigidbody->body_ = nullptr;
    if (b->inWorld) impl_->world.removeRigidBody(b->object.get());
  }
  impl_->bodies.clear();
  if (current_ == this) current_ = nullptr;
}

btDiscreteDynamicsWorld* PhysicsWorld::NativeWorld() { return &impl_->world; }
size_t PhysicsWorld::BodyCount() const { return impl_->bodies.size(); }

void PhysicsWorld::ApplyGravity() {
  btVector3 g = ToBt(Physics::Gravity());
  impl_->world.setGravity(g);
  for (auto& b : impl_->bodies)
    if (b->kind == Kind::Dynamic && !(b->object->getFlags() & BT_DISABLE_WORLD_GRAVITY)) {
      b->object->setGravity(g);
      b->object->activate(true);
    }
}

// ---- building bodies ---------------------------------------------------------------------------

// One collider's shape in its body's frame (scale applied, centre not).
std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::Shape(Collider* c, const glm::vec3& scale, bool mustBeConvex, Body& body) {
    glm::vec3 s = glm::abs(scale);
    if (auto* m = dynamic_cast<CharacterMover*>(c)) {
      float r = std::max(m->radius, 0.01f);
      return std::make_unique<btCapsuleShape>(r, std::max(0.0f, m->height - 2.0f * r));
    }
    if (auto* box = dynamic_cast<BoxCollider*>(c)) {
      glm::vec3 h = glm::max(glm::abs(box->size) * s * 0.5f, glm::vec3(0.001f));
      return std::make_unique<btBoxShape>(ToBt(h));
    }
    if (auto* sp = dynamic_cast<SphereCollider*>(c))
      return std::make_unique<btSphereShape>(std::max(std::fabs(sp->radius) * MaxAbs(s), 0.001f));
    if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) {
      int axis = std::clamp(cap->direction, 0, 2);
      float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
      float r = std::max(std::fabs(cap->radius) * across, 0.001f);
      float line = std::max(0.0f, std::fabs(cap->height) * s[axis] - 2.0f * r);
      if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, line);
      if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, line);
      return std::make_unique<btCapsuleShape>(r, line);
    }
    if (auto* mesh = dynamic_cast<MeshCollider*>(c)) {
      const auto& v = mesh->Vertices();
      const auto& idx = mesh->Indices();
      if (idx.empty()) return std::make_unique<btEmptyShape>();
      if (mustBeConvex || mesh->convex || mesh->isTrigger) {
        auto hull = std::make_unique<btConvexHullShape>();
        for (const glm::vec3& p : v) hull->addPoint(ToBt(p * scale), false);
        hull->recalcLocalAabb();
        return hull;
      }
      body.meshVertices.clear();
      body.meshIndices.clear();
      for (const glm::vec3& p : v) body.meshVertices.insert(body.meshVertices.end(), {p.x * scale.x, p.y * scale.y, p.z * scale.z});
      for (uint32_t i : idx) body.meshIndices.push_back(int(i));
      body.meshData = std::make_unique<btTriangleIndexVertexArray>(
          int(body.meshIndices.size() / 3), body.meshIndices.data(), int(3 * sizeof(int)),
          int(body.meshVertices.size() / 3), body.meshVertices.data(), int(3 * sizeof(float)));
      return std::make_unique<btBvhTriangleMeshShape>(body.meshData.get(), true);
    }
    return std::make_unique<btEmptyShape>();
}

btTransform PhysicsWorld::Impl::PoseOf(const Body& b) {
  Transform* t = b.owner->transform;
  if (b.mover) return btTransform(btQuaternion::getIdentity(), ToBt(b.mover->WorldCenter()));
  return btTransform(ToBt(t->Rotation()), ToBt(t->Position()));
}

Body* PhysicsWorld::Impl::CreateBody(Impl& im, std::vector<Collider*> colliders, Rigidbody* rb, bool owned) {
  auto body = std::make_unique<Body>();
  Body& b = *body;
  Collider* first = colliders.front();
  b.owner = first->gameObject;
  b.colliders = std::move(colliders);
  b.rigidbody = rb;
  b.ownedByRigidbody = owned;
  b.mover = dynamic_cast<CharacterMover*>(first);
  b.trigger = !b.mover && !owned && first->isTrigger;

  bool kinematic = false, dynamic = false;
  if (b.mover) {
    kinematic = true;
  } else if (owned) {
    kinematic = rb->isKinematic || rb->GetComponent<CharacterMover>() != nullptr;
    dynamic = !kinematic;
  } else {
    // A part of something that moves: a rigid body or a character above it.
    kinematic = rb != nullptr || b.owner->GetComponentInParent<CharacterMover>() != nullptr;
  }
  b.kind = dynamic ? Kind::Dynamic : kinematic ? Kind::Kinematic : Kind::Static;
  b.moving = b.kind != Kind::Static;

  glm::vec3 scale = b.mover ? glm::vec3(1.0f) : b.owner->transform->LossyScale();
  b.builtScale = scale;
  bool convexOnly = dynamic || b.colliders.size() > 1;
  if (b.colliders.size() == 1 && (b.mover || first->center == glm::vec3(0.0f))) {
    b.shape = Shape(first, scale, convexOnly, b);
  } else {
    auto compound = std::make_unique<btCompoundShape>(true, int(b.colliders.size()));
    for (Collider* c : b.colliders) {
      auto part = Shape(c, scale, convexOnly, b);
      compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(c->center * scale)), part.get());
      b.parts.push_back(std::move(part));
    }
    b.shape = std::move(compound);
  }

  btTransform pose = PoseOf(b);
  b.motion.target = pose;
  btScalar mass = 0;
  btVector3 inertia(0, 0, 0);
  if (dynamic) {
    mass = std::max(rb->mass, 1e-4f);
    b.shape->calculateLocalInertia(mass, inertia);
  }
  btRigidBody::btRigidBodyConstructionInfo info(mass, &b.motion, b.shape.get(), inertia);
  info.m_startWorldTransform = pose;
  b.object = std::make_unique<btRigidBody>(info);
  btRigidBody* o = b.object.get();
  o->setWorldTransform(pose);
  o->setInterpolationWorldTransform(pose);
  o->setUserPointer(&b);
  int flags = o->getCollisionFlags();
  if (b.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (b.kind == Kind::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  o->setCollisionFlags(flags);
  if (b.kind == Kind::Kinematic) o->setActivationState(DISABLE_DEACTIVATION);
  if (dynamic) {
    o->setDamping(Damping(rb->drag), Damping(rb->angularDrag));
    if (!rb->useGravity) o->setFlags(o->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Fast, small things (darts) are swept so they do not pass through walls.
    btVector3 mn, mx;
    b.shape->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 ext = (mx - mn) * 0.5f;
    btScalar small = std::max(btScalar(0.005), std::min({ext.x(), ext.y(), ext.z()}));
    o->setCcdMotionThreshold(small * 0.5f);
    o->setCcdSweptSphereRadius(small * 0.4f);
  }
  b.syncedVersion = b.owner->transform->Version();

  im.world.addRigidBody(o);
  b.inWorld = true;
  if (dynamic) {
    if (!rb->useGravity) o->setGravity(btVector3(0, 0, 0));
    o->setLinearVelocity(ToBt(rb->velocity_));
    o->setAngularVelocity(ToBt(rb->angularVelocity_));
    o->activate(true);
  }
  for (size_t i = 0; i < b.colliders.size(); ++i) {
    b.colliders[i]->body_ = &b;
    b.colliders[i]->builtKey_ = b.colliders[i]->ShapeKey();
  }
  if (owned) {
    rb->body_ = &b;
    rb->appliedMass_ = rb->mass;
    rb->appliedKinematic_ = rb->isKinematic;
    rb->appliedGravity_ = rb->useGravity;
    rb->appliedDrag_ = rb->drag;
    rb->appliedAngularDrag_ = rb->angularDrag;
  }
  Body* raw = body.get();
  im.bodies.push_back(std::move(body));
  return raw;
}

void PhysicsWorld::Impl::WakeAround(Impl& im, btCollisionObject* o) {
  btVector3 mn, mx;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
  btVector3 pad(0.05f, 0.05f, 0.05f);
  WakeCallback cb;
  im.broadphase.aabbTest(mn - pad, mx + pad, cb);
}

void PhysicsWorld::Impl::DestroyBody(Impl& im, Body* b) {
  if (!b) return;
  btRigidBody* o = b->object.get();
  if (b->ownedByRigidbody && b->rigidbody && b->rigidbody->body_ == b) {
    if (b->kind == Kind::Dynamic) {
      b->rigidbody->velocity_ = ToGlm(o->getLinearVelocity());
      b->rigidbody->angularVelocity_ = ToGlm(o->getAngularVelocity());
    }
    b->rigidbody->body_ = nullptr;
  }
  for (Collider* c : b->colliders)
    if (c->body_ == b) c->body_ = nullptr;
  if (b->inWorld) {
    im.world.removeRigidBody(o);
    b->inWorld = false;
    WakeAround(im, o);  // whatever rested on it falls
  }
  auto it = std::find_if(im.bodies.begin(), im.bodies.end(), [b](auto& u) { return u.get() == b; });
  if (it != im.bodies.end()) im.bodies.erase(it);
}

namespace {
// The registered colliders on one object, in component order.
void RegisteredColliders(GameObject* g, std::vector<Collider*>& out) {
  out.clear();
  for (auto& c : g->Components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->IsRegistered()) out.push_back(col);
}

}  // namespace

Rigidbody* PhysicsWorld::Impl::RegisteredRigidbody(GameObject* g) {
  for (auto& c : g->Components())
    if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->registered_) return rb;
  return nullptr;
}

Rigidbody* PhysicsWorld::Impl::AttachedRegistered(Collider* c) {
  for (GameObject* g = c->gameObject; g; g = g->transform->Parent() ? g->transform->Parent()->gameObject : nullptr)
    if (Rigidbody* rb = RegisteredRigidbody(g)) return rb;
  return nullptr;
}

// Pulls down every body of one object and builds them again from its current components.
void PhysicsWorld::Impl::RebuildObject(Impl& im, GameObject* g) {
  std::vector<Collider*> cols;
  RegisteredColliders(g, cols);
  for (Collider* c : cols) DestroyBody(im, c->body_);
  Rigidbody* rb = RegisteredRigidbody(g);
  if (rb && rb->body_) DestroyBody(im, rb->body_);
  std::vector<Collider*> solid;
  for (Collider* c : cols) {
    bool mover = dynamic_cast<CharacterMover*>(c) != nullptr;
    if (rb && !mover && !c->isTrigger) {
      solid.push_back(c);
      continue;
    }
    Rigidbody* attached = rb ? rb : AttachedRegistered(c);
    CreateBody(im, {c}, mover ? nullptr : attached, false);
  }
  if (rb && !solid.empty()) CreateBody(im, solid, rb, true);
}

void PhysicsWorld::Impl::RebuildHierarchy(Impl& im, GameObject* g) {
  RebuildObject(im, g);
  std::vector<Transform*> kids = g->transform->Children();
  for (Transform* k : kids)
    if (k->gameObject->ActiveInHierarchy()) RebuildHierarchy(im, k->gameObject);
}

void PhysicsWorld::ColliderEnabled(Collider* c) {
  if (c->registered_) return;
  c->registered_ = true;
  c->serial_ = ++impl_->nextSerial;
  Rigidbody* rb = Impl::RegisteredRigidbody(c->gameObject);
  bool mover = dynamic_cast<CharacterMover*>(c) != nullptr;
  if (rb && !mover && !c->isTrigger) {
    Impl::RebuildObject(*impl_, c->gameObject);
    return;
  }
  Rigidbody* attached = rb ? rb : Impl::AttachedRegistered(c);
  Impl::CreateBody(*impl_, {c}, mover ? nullptr : attached, false);
}

void PhysicsWorld::ColliderDisabled(Collider* c) {
  if (!c->registered_) return;
  Impl& im = *impl_;
  // Every pair it is part of ends now, with exits for the triggers that had entered.
  std::vector<Impl::TriggerPair> ended;
  auto keep = std::remove_if(im.triggers.begin(), im.triggers.end(), [&](const Impl::TriggerPair& p) {
    if (p.a != c && p.b != c) return false;
    ended.push_back(p);
    return true;
  });
  im.triggers.erase(keep, im.triggers.end());
  im.touches.erase(std::remove_if(im.touches.begin(), im.touches.end(),
                                  [c](const Impl::Touch& t) { return t.a == c || t.b == c; }),
                   im.touches.end());
  Body* b = c->body_;
  c->registered_ = false;
  if (b) {
    if (b->colliders.size() > 1) {
      Impl::RebuildObject(im, c->gameObject);
    } else {
      Impl::DestroyBody(im, b);
    }
  }
  c->body_ = nullptr;
  for (const auto& p : ended) {
    if (!p.entered) continue;
    Collider* other = p.a == c ? p.b : p.a;
    ForScripts(other->gameObject, [c](Component* s) { s->OnTriggerExit(c); });
    ForScripts(c->gameObject, [other](Component* s) { s->OnTriggerExit(other); });
  }
}

void PhysicsWorld::ColliderDestroyed(Collider* c) {
  if (!c->registered_) return;
  Impl& im = *impl_;
  c->registered_ = false;
  auto has = [c](const auto& x) { return x.a == c || x.b == c; };
  std::erase_if(im.triggers, has);
  std::erase_if(im.touches, has);
  // Events still queued in this step (a handler unloading a scene) skip it.
  for (auto& e : im.triggerEvents)
    if (has(e)) e.a = e.b = nullptr;
  for (auto& t : im.collisionEvents)
    if (has(t)) t.a = t.b = nullptr;
  // Its body goes; the other colliders of a compound one are going with the same object.
  if (c->body_) Impl::DestroyBody(im, c->body_);
  c->body_ = nullptr;
}

void PhysicsWorld::RigidbodyDestroyed(Rigidbody* rb) {
  Impl& im = *impl_;
  rb->registered_ = false;
  if (rb->body_) Impl::DestroyBody(im, rb->body_);
  for (auto& b : im.bodies)
    if (b->rigidbody == rb) b->rigidbody = nullptr;
}

void PhysicsWorld::ColliderChanged(Collider* c) {
  if (c->registered_) Impl::RebuildObject(*impl_, c->gameObject);
}

void PhysicsWorld::RigidbodyEnabled(Rigidbody* rb) {
  if (rb->registered_ && rb->body_) return;
  rb->registered_ = true;
  Impl::RebuildHierarchy(*impl_, rb->gameObject);
}

void PhysicsWorld::RigidbodyDisabled(Rigidbody* rb) {
  if (!rb->registered_) return;
  rb->registered_ = false;
  if (rb->body_) Impl::DestroyBody(*impl_, rb->body_);
  Impl::RebuildHierarchy(*impl_, rb->gameObject);
}

void PhysicsWorld::RigidbodyChanged(Rigidbody* rb) {
  Body* b = rb->body_;
  if (!b) return;
  Impl& im = *impl_;
  btRigidBody* o = b->object.get();
  bool wantKinematic = rb->isKinematic || rb->GetComponent<CharacterMover>() != nullptr;
  Kind want = wantKinematic ? Kind::Kinematic : Kind::Dynamic;
  if (want != b->kind) {
    im.world.removeRigidBody(o);
    btTransform pose = Impl::PoseOf(*b);
    o->setWorldTransform(pose);
    o->setInterpolationWorldTransform(pose);
    o->setLinearVelocity(btVector3(0, 0, 0));
    o->setAngularVelocity(btVector3(0, 0, 0));
    o->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    o->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    o->clearForces();
    b->motion.target = pose;
    int flags = o->getCollisionFlags();
    if (wantKinematic) {
      o->setMassProps(0, btVector3(0, 0, 0));
      o->setCollisionFlags((flags | btCollisionObject::CF_KINEMATIC_OBJECT) & ~btCollisionObject::CF_STATIC_OBJECT);
      o->forceActivationState(DISABLE_DEACTIVATION);
    } else {
      o->setCollisionFlags(flags & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
      o->forceActivationState(ACTIVE_TAG);
      o->setDeactivationTime(0);
    }
    b->kind = want;
    b->moving = true;
    rb->appliedMass_ = -1.0f;  // mass props below
    b->syncedVersion = b->owner->transform->Version();
    im.world.addRigidBody(o);
    // Parts of this body on child objects move with it either way.
  }
  if (b->kind == Kind::Dynamic) {
    if (rb->mass != rb->appliedMass_) {
      btScalar m = std::max(rb->mass, 1e-4f);
      btVector3 inertia(0, 0, 0);
      b->shape->calculateLocalInertia(m, inertia);
      o->setMassProps(m, inertia);
      o->updateInertiaTensor();
    }
    int f = o->getFlags();
    o->setFlags(rb->useGravity ? (f & ~BT_DISABLE_WORLD_GRAVITY) : (f | BT_DISABLE_WORLD_GRAVITY));
    o->setGravity(rb->useGravity ? ToBt(Physics::Gravity()) : btVector3(0, 0, 0));
    o->setDamping(Damping(rb->drag), Damping(rb->angularDrag));
    o->activate(true);
  }
  rb->appliedMass_ = rb->mass;
  rb->appliedKinematic_ = rb->isKinematic;
  rb->appliedGravity_ = rb->useGravity;
  rb->appliedDrag_ = rb->drag;
  rb->appliedAngularDrag_ = rb->angularDrag;
}

// ---- stepping ----------------------------------------------------------------------------------

void PhysicsWorld::SyncTransforms() { Sync(true); }

void PhysicsWorld::Sync(bool checkShapes) {
  Impl& im = *impl_;
  // Index loop: a rebuild replaces bodies while we walk (the new ones go to the end).
  size_t i = 0;
  while (i < im.bodies.size()) {
    Body* b = im.bodies[i].get();
    if (b->ownedByRigidbody) {
      Rigidbody* rb = b->rigidbody;
      if (rb->isKinematic != rb->appliedKinematic_ || rb->mass != rb->appliedMass_ ||
          rb->useGravity != rb->appliedGravity_ || rb->drag != rb->appliedDrag_ ||
          rb->angularDrag != rb->appliedAngularDrag_)
        RigidbodyChanged(rb);
    }
    Transform* t = b->owner->transform;
    uint32_t v = t->Version();
    bool rebuild = false;
    if (checkShapes)
      for (Collider* c : b->colliders) rebuild |= c->ShapeKey() != c->builtKey_;
    if (v != b->syncedVersion && !b->mover && t->LossyScale() != b->builtScale) rebuild = true;
    if (rebuild) {
      Impl::RebuildObject(im, b->owner);
      continue;  // slot i now holds the next body
    }
    ++i;
    if (v == b->syncedVersion) continue;
    b->syncedVersion = v;
    btRigidBody* o = b->object.get();
    btTransform pose = Impl::PoseOf(*b);
    switch (b->kind) {
      case Kind::Static:
        o->setWorldTransform(pose);
        o->setInterpolationWorldTransform(pose);
        im.world.updateSingleAabb(o);
        Impl::WakeAround(im, o);
        break;
      case Kind::Kinematic:
        b->motion.target = pose;
        o->setWorldTransform(pose);
        im.world.updateSingleAabb(o);
        break;
      case Kind::Dynamic:
        // Moved from outside: a teleport, velocity kept.
        o->setWorldTransform(pose);
        o->setInterpolationWorldTransform(pose);
        o->activate(true);
        im.world.updateSingleAabb(o);
        break;
    }
  }
}

void PhysicsWorld::BeforeUpdate() { SyncTransforms(); }

void PhysicsWorld::FixedStep(float dt) {
  Impl& im = *impl_;
  Sync(true);
  for (auto& b : im.bodies)
    if (b->kind == Kind::Dynamic) b->eventVelocity = ToGlm(b->object->getLinearVelocity());
  im.world.stepSimulation(dt, 0, dt);
  ++steps_;

  // Dynamic bodies hand their pose to their transforms.
  for (auto& b : im.bodies) {
    if (b->kind == Kind::Kinematic) {
      b->eventVelocity = b->mover ? b->mover->Velocity() : ToGlm(b->object->getLinearVelocity());
      continue;
    }
    if (b->kind != Kind::Dynamic || !b->object->isActive()) continue;
    const btTransform& x = b->object->getWorldTransform();
    Transform* t = b->owner->transform;
    t->SetPositionAndRotation(ToGlm(x.getOrigin()), glm::normalize(ToGlm(x.getRotation())));
    b->syncedVersion = t->Version();
  }

  // Pairs now touching.
  im.nextTriggers.clear();
  im.nextTouches.clear();
  int n = im.dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = im.dispatcher.getManifoldByIndexInternal(i);
    int pts = m->getNumContacts();
    if (pts == 0) continue;
    const Body* a = BodyOf(m->getBody0());
    const Body* b = BodyOf(m->getBody1());
    if (!a || !b) continue;
    bool trig = a->trigger || b->trigger;
    if (!trig && a->kind != Kind::Dynamic && b->kind != Kind::Dynamic) continue;
    for (int k = 0; k < pts; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      btScalar d = p.getDistance();
      if (trig ? d >= 0 : d >= kTouchDistance) continue;
      Collider* ca = a->ColliderAt(p.m_index0);
      Collider* cb = b->ColliderAt(p.m_index1);
      if (!ca->IsRegistered() || !cb->IsRegistered()) continue;
      bool swap = ca->serial_ > cb->serial_;
      Collider* lo = swap ? cb : ca;
      Collider* hi = swap ? ca : cb;
      uint64_t key = PairKey(lo->serial_, hi->serial_);
      if (trig) {
        im.nextTriggers.push_back({key, lo, hi, false});
      } else {
        btVector3 normal = swap ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
        im.nextTouches.push_back({key, lo, hi, (p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f, normal, -d});
      }
    }
  }
  auto byKey = [](const auto& x, const auto& y) { return x.key < y.key; };
  std::sort(im.nextTriggers.begin(), im.nextTriggers.end(), byKey);
  im.nextTriggers.erase(std::unique(im.nextTriggers.begin(), im.nextTriggers.end(),
                                    [](const auto& x, const auto& y) { return x.key == y.key; }),
                        im.nextTriggers.end());
  // Keep the deepest point of each touching pair.
  // (std::sort, not stable_sort: that one allocates a buffer every step. Equal points
  // order the same way every run either way.)
  std::sort(im.nextTouches.begin(), im.nextTouches.end(), [](const Impl::Touch& x, const Impl::Touch& y) {
    return x.key != y.key ? x.key < y.key : x.depth > y.depth;
  });
  im.nextTouches.erase(std::unique(im.nextTouches.begin(), im.nextTouches.end(),
                                   [](const auto& x, const auto& y) { return x.key == y.key; }),
                       im.nextTouches.end());

  // Compare with the last step: exits, enters, stays; new touches are collisions.
  im.triggerEvents.clear();
  size_t i = 0, j = 0;
  while (i < im.triggers.size() || j < im.nextTriggers.size()) {
    if (j == im.nextTriggers.size() || (i < im.triggers.size() && im.triggers[i].key < im.nextTriggers[j].key)) {
      if (im.triggers[i].entered) im.triggerEvents.push_back({Impl::Ev::Exit, im.triggers[i].a, im.triggers[i].b});
      ++i;
    } else if (i == im.triggers.size() || im.nextTriggers[j].key < im.triggers[i].key) {
      im.triggerEvents.push_back({Impl::Ev::Enter, im.nextTriggers[j].a, im.nextTriggers[j].b});
      ++j;
    } else {
      im.nextTriggers[j].entered = im.triggers[i].entered;
      im.triggerEvents.push_back({im.triggers[i].entered ? Impl::Ev::Stay : Impl::Ev::Enter, im.nextTriggers[j].a,
                                  im.nextTriggers[j].b});
      ++i;
      ++j;
    }
  }
  // Exits, then enters, then stays, each kept in pair order (into a kept buffer: a stable
  // partition would allocate every step).
  im.orderedEvents.clear();
  for (Impl::Ev kind : {Impl::Ev::Exit, Impl::Ev::Enter, Impl::Ev::Stay})
    for (const Impl::TriggerEvent& e : im.triggerEvents)
      if (e.kind == kind) im.orderedEvents.push_back(e);
  std::swap(im.triggerEvents, im.orderedEvents);
  im.collisionEvents.clear();
  for (size_t a = 0, b = 0; b < im.nextTouches.size(); ++b) {
    while (a < im.touches.size() && im.touches[a].key < im.nextTouches[b].key) ++a;
    if (a == im.touches.size() || im.touches[a].key != im.nextTouches[b].key) im.collisionEvents.push_back(im.nextTouches[b]);
  }
  std::swap(im.triggers, im.nextTriggers);
  std::swap(im.touches, im.nextTouches);

  // Deliver. A handler may disable colliders; their exits go out at once, and what was
  // still queued for them here is dropped.
  for (size_t e = 0; e < im.triggerEvents.size(); ++e) {
    Impl::TriggerEvent ev = im.triggerEvents[e];
    if (!ev.a || !ev.b) continue;
    if (ev.kind != Impl::Ev::Exit) {
      if (!ev.a->IsRegistered() || !ev.b->IsRegistered()) continue;
      if (ev.kind == Impl::Ev::Enter) {
        uint64_t key = PairKey(ev.a->serial_, ev.b->serial_);
        auto it = std::lower_bound(im.triggers.begin(), im.triggers.end(), key,
                                   [](const Impl::TriggerPair& p, uint64_t k) { return p.key < k; });
        if (it == im.triggers.end() || it->key != key) continue;
        it->entered = true;
      }
    }
    Collider* a = ev.a;
    Collider* b = ev.b;
    switch (ev.kind) {
      case Impl::Ev::Exit:
        ForScripts(a->gameObject, [b](Component* s) { s->OnTriggerExit(b); });
        ForScripts(b->gameObject, [a](Component* s) { s->OnTriggerExit(a); });
        break;
      case Impl::Ev::Enter:
        ForScripts(a->gameObject, [b](Component* s) { s->OnTriggerEnter(b); });
        if (b->IsRegistered()) ForScripts(b->gameObject, [a](Component* s) { s->OnTriggerEnter(a); });
        break;
      case Impl::Ev::Stay:
        ForScripts(a->gameObject, [b](Component* s) { s->OnTriggerStay(b); });
        if (b->IsRegistered()) ForScripts(b->gameObject, [a](Component* s) { s->OnTriggerStay(a); });
        break;
    }
  }
  for (size_t e = 0; e < im.collisionEvents.size(); ++e) {
    const Impl::Touch t = im.collisionEvents[e];
    if (!t.a || !t.b || !t.a->IsRegistered() || !t.b->IsRegistered()) continue;
    Body* ba = t.a->body_;
    Body* bb = t.b->body_;
    glm::vec3 va = ba ? ba->eventVelocity : glm::vec3(0.0f);
    glm::vec3 vb = bb ? bb->eventVelocity : glm::vec3(0.0f);
    Collision ca;  // what a receives
    ca.relativeVelocity = vb - va;
    ca.point = ToGlm(t.point);
    ca.normal = ToGlm(t.normal);
    ca.collider = t.b;
    ca.gameObject = t.b->gameObject;
    ca.rigidbody = bb ? bb->rigidbody : nullptr;
    Collision cb = ca;  // what b receives
    cb.relativeVelocity = va - vb;
    cb.normal = -ca.normal;
    cb.collider = t.a;
    cb.gameObject = t.a->gameObject;
    cb.rigidbody = ba ? ba->rigidbody : nullptr;
    ForScripts(t.a->gameObject, [&ca](Component* s) { s->OnCollisionEnter(ca); });
    if (t.b->IsRegistered()) ForScripts(t.b->gameObject, [&cb](Component* s) { s->OnCollisionEnter(cb); });
  }
}

// ---- queries -----------------------------------------------------------------------------------

namespace {
void FillHit(RaycastHit& hit, const btCollisionObject* o, int child, const glm::vec3& point, const btVector3& normal,
             float distance) {
  const Body* b = BodyOf(o);
  Collider* c = b->ColliderAt(child);
  hit.point = point;
  glm::vec3 n = ToGlm(normal);
  hit.normal = glm::length(n) > 1e-8f ? glm::normalize(n) : glm::vec3(0.0f);
  hit.distance = distance;
  hit.collider = c;
  hit.gameObject = c->gameObject;
  hit.transform = c->transform;
  hit.rigidbody = b->rigidbody;
}
}  // namespace

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                           uint32_t layerMask, QueryTriggers triggers) {
  float len = glm::length(direction);
  if (!(len > 1e-8f) || !(maxDistance > 0.0f)) return false;
  glm::vec3 dir = direction / len;
  float dist = std::min(maxDistance, kMaxQueryDistance);
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);
  ClosestRay cb(layerMask, triggers == QueryTriggers::Collide);
  impl_->world.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  float d = float(cb.m_closestHitFraction) * dist;
  FillHit(hit, cb.m_collisionObject, cb.child, origin + dir * d, cb.normal, d);
  return true;
}

int PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<RaycastHit>& hits,
                             float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
  hits.clear();
  float len = glm::length(direction);
  if (!(len > 1e-8f) || !(maxDistance > 0.0f)) return 0;
  glm::vec3 dir = direction / len;
  float dist = std::min(maxDistance, kMaxQueryDistance);
  AllRays cb(layerMask, triggers == QueryTriggers::Collide, impl_->rayHits);
  impl_->world.rayTest(ToBt(origin), ToBt(origin + dir * dist), cb);
  // Nearest first, equal distances in the order Bullet found them. An insertion sort: the
  // list is short, and std::stable_sort would allocate a buffer on every call.
  auto& found = cb.hits;
  for (size_t i = 1; i < found.size(); ++i)
    for (size_t j = i; j > 0 && found[j].fraction < found[j - 1].fraction; --j) std::swap(found[j], found[j - 1]);
  for (const auto& h : cb.hits) {
    RaycastHit r;
    float d = float(h.fraction) * dist;
    FillHit(r, h.object, h.child, origin + dir * d, h.normal, d);
    hits.push_back(r);
  }
  return int(hits.size());
}

// ---- the character mover -----------------------------------------------------------------------

namespace {

struct MoverContext {
  PhysicsWorld::Impl& im;
  Body& body;
  btConvexShape* shape;
  MoverFilter filter;
  float skin;
  float cosLimit;
};

struct SweepHit {
  bool hit = false;
  btVector3 normal{0, 0, 0};
  btVector3 point{0, 0, 0};
};

// Moves the capsule centre `p` up to `dist` along unit `dir`, stopping `skin` short of
// whatever is in the way. Returns the distance travelled.
float SweepMove(MoverContext& m, btVector3& p, const btVector3& dir, float dist, SweepHit* out) {
  if (out) *out = SweepHit{};
  if (!(dist > 1e-6f)) return 0.0f;
  btVector3 to = p + dir * (dist + m.skin);
  SweepCallback cb(m.filter, dir);
  btTransform a(btQuaternion::getIdentity(), p), b(btQuaternion::getIdentity(), to);
  m.im.world.convexSweepTest(m.shape, a, b, cb, 0);
  float travel = dist;
  if (cb.hasHit()) {
    travel = std::clamp(float(cb.m_closestHitFraction) * (dist + m.skin) - m.skin, 0.0f, dist);
    if (out) {
      out->hit = true;
      out->normal = cb.normal.fuzzyZero() ? -dir : cb.normal.normalized();
      out->point = cb.point;
    }
  }
  p += dir * travel;
  return travel;
}

void SlideMove(MoverContext& m, btVector3& p, btVector3 motion, uint32_t& flags) {
  const btVector3 original = motion;
  for (int iter = 0; iter < 4; ++iter) {
    float len = float(motion.length());
    if (len < 1e-6f) break;
    btVector3 dir = motion / len;
    SweepHit hit;
    float travel = SweepMove(m, p, dir, len, &hit);
    if (!hit.hit) break;
    btVector3 n = hit.normal;
    if (n.y() < -0.7f) flags |= CollidedAbove;
    if (n.y() < m.cosLimit) {
      flags |= CollidedSides;
      // Too steep to walk: a wall. Slide along it without climbing.
      if (n.y() > 0) {
        n.setY(0);
        if (n.length2() < 1e-8f) break;
        n.normalize();
      }
    }
    btVector3 rest = motion - dir * travel;
    rest -= n * rest.dot(n);
    if (rest.dot(original) <= 0) break;  // no bouncing back into corners
    motion = rest;
  }
}

// The capsule meets the edge of a step with a slanted contact normal; what counts for standing
// is the surface just past that edge, found with a short ray.
bool WalkableUnder(MoverContext& m, const SweepHit& hit, const btVector3& capsuleCentre) {
  if (hit.normal.y() >= m.cosLimit - 1e-4f) return true;
  if (hit.normal.y() <= 0) return false;
  btVector3 out = hit.point - capsuleCentre;
  out.setY(0);
  if (out.length2() > 1e-10f) out.normalize();
  btVector3 from = hit.point + out * 0.01f + btVector3(0, 0.05f, 0), to = from - btVector3(0, 0.1f, 0);
  MoverRay ray(m.filter);
  m.im.world.rayTest(from, to, ray);
  return ray.hasHit() && ray.normal.normalized().y() >= m.cosLimit - 1e-4f;
}

}  // namespace

uint32_t PhysicsWorld::MoveCharacter(CharacterMover* mover, const glm::vec3& motion) {
  Impl& im = *impl_;
  Sync(false);  // moving platforms and teleports first
  Body* b = mover->body_;
  if (!b) return CollidedNone;
  btRigidBody* o = b->object.get();
  // The capsule's size may have changed (crouching).
  auto* cap = static_cast<btCapsuleShape*>(b->shape.get());
  float r = std::max(mover->radius, 0.01f);
  float line = std::max(0.0f, mover->height - 2.0f * r);
  if (std::fabs(float(cap->getRadius()) - r) > 1e-5f || std::fabs(float(cap->getHalfHeight()) * 2.0f - line) > 1e-5f) {
    im.world.removeRigidBody(o);
    b->shape = std::make_unique<btCapsuleShape>(r, line);
    o->setCollisionShape(b->shape.get());
    im.world.addRigidBody(o);
  }
  MoverContext m{im, *b, static_cast<btConvexShape*>(b->shape.get()),
                 MoverFilter{b, Physics::LayerCollisionMask(mover->gameObject->layer), mover->transform},
                 std::max(mover->skinWidth, 1e-4f), std::cos(glm::radians(std::clamp(mover->slopeLimit, 0.0f, 90.0f)))};

  const btVector3 start = ToBt(mover->WorldCenter());
  btVector3 p = start;

  // Out of anything we were pushed into.
  for (int iter = 0; iter < 4; ++iter) {
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), p));
    PenetrationCallback pc(m.filter, o);
    im.world.contactTest(o, pc);
    if (pc.deepest > btScalar(-1e-4) || pc.push.length2() < btScalar(1e-12)) break;
    p += pc.push * 1.01f + pc.push.normalized() * btScalar(1e-4);
  }

  const btVector3 up(0, 1, 0);
  btVector3 side(motion.x, 0, motion.z);
  float rise = std::max(motion.y, 0.0f), fall = std::max(-motion.y, 0.0f);
  float step = (mover->grounded_ && side.length2() > 1e-12f) ? std::max(mover->stepOffset, 0.0f) : 0.0f;

  auto attempt = [&](float stepUp, btVector3& pos, btVector3& groundPoint) {
    uint32_t flags = CollidedNone;
    pos = p;
    // Up by the jump and the step together; a ceiling cuts the step first.
    float climbed = SweepMove(m, pos, up, rise + stepUp, nullptr);
    if (rise > 0 && climbed < rise - 1e-5f) flags |= CollidedAbove;
    float stepUsed = std::clamp(climbed - rise, 0.0f, stepUp);
    SlideMove(m, pos, side, flags);
    SweepHit down;
    float want = fall + stepUsed;
    float went = SweepMove(m, pos, -up, want, &down);
    groundPoint = pos;
    if (down.hit) {
      if (WalkableUnder(m, down, pos)) {
        flags |= CollidedBelow;
        groundPoint = down.point;
      } else {
        // Too steep to stand on: slide down along it.
        flags |= CollidedSides;
        btVector3 rest(0, -(want - went), 0);
        rest -= down.normal * rest.dot(down.normal);
        SlideMove(m, pos, rest, flags);
      }
    }
    return flags;
  };

  btVector3 end, ground;
  uint32_t flags = attempt(step, end, ground);
  const float bottom = float(start.y()) - (line * 0.5f + r);
  bool badStep = !(flags & CollidedBelow) ? end.y() > start.y() + 1e-3f : ground.y() > bottom + step + 1e-3f;
  if (step > 0 && badStep) {
    // The step up led onto something we cannot stand on, or onto something higher than a
    // step: move as if there were no step.
    btVector3 end2, ground2;
    uint32_t flags2 = attempt(0.0f, end2, ground2);
    end = end2;
    flags = flags2;
  }

  // Commit.
  btTransform pose(btQuaternion::getIdentity(), end);
  o->setWorldTransform(pose);
  b->motion.target = pose;
  im.world.updateSingleAabb(o);
  Transform* t = mover->transform;
  glm::vec3 offset = t->TransformPoint(mover->center) - t->Position();
  t->SetPosition(ToGlm(end) - offset);
  b->syncedVersion = t->Version();
  float dt = Time::deltaTime;
  mover->velocity_ = dt > 0.0f ? ToGlm(end - start) / dt : glm::vec3(0.0f);
  mover->grounded_ = (flags & CollidedBelow) != 0;
  mover->flags_ = flags;
  return flags;
}

}  // namespace hw
