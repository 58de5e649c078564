// Building and pulling down the Bullet bodies behind the colliders and rigid bodies.
#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace hw {

using namespace physics_detail;

namespace {

// Reads only a's row, which is enough because the layer matrix is symmetric.
bool LayersTouch(const Body* a, const Body* b) {
  return (Physics::LayerCollisionMask(a->owner->layer) >> uint32_t(b->owner->layer & 31)) & 1u;
}

// The group a body moves with: parts of one rigid body, or of one character, never touch.
const void* Group(const Body* b) {
  // Null means the body belongs to no group; PairWanted tests for it, so two ungrouped bodies are
  // not taken for parts of one.
  if (b->rigidbody) return b->rigidbody;
  if (b->mover) return b->mover;
  return nullptr;
}

}  // namespace

// Static pairs never matter; solid pairs matter only with a dynamic side; trigger pairs with
// a moving side.
bool physics_detail::PairWanted(const Body* a, const Body* b) {
  if (!a || !b || a == b) return false;
  if (!a->moving && !b->moving) return false;
  // A kinematic platform against a static wall is dropped here, but a kinematic trigger against
  // the same wall goes on to the later tests.
  if (!a->trigger && !b->trigger && a->kind != Kind::Dynamic && b->kind != Kind::Dynamic) return false;
  // Covers colliders sharing an object without a Rigidbody, such as a trigger beside a static box,
  // which the group test would miss.
  if (a->owner == b->owner) return false;
  const void* ga = Group(a);
  if (ga && ga == Group(b)) return false;
  return LayersTouch(a, b);
}

namespace {

// Receives each proxy whose box overlaps the tested one and wakes the sleeping dynamic bodies
// among them.
struct WakeCallback : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* p) override {
    auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
    const Body* b = BodyOf(o);
    if (b && b->kind == Kind::Dynamic && !o->isActive()) o->activate(true);
    return true;
  }
};

float MaxAbs(const glm::vec3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// The registered colliders on one object, in component order.
void RegisteredColliders(GameObject* g, std::vector<Collider*>& out) {
  out.clear();
  for (auto& c : g->Components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->IsRegistered()) out.push_back(col);
}

}  // namespace

// One collider's shape in its body's frame (scale applied, centre not).
std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::Shape(Collider* c, const glm::vec3& scale, bool mustBeConvex, Body& body) {
    // Sizes use the absolute scale so that mirroring never makes them negative. Mesh points below
    // use the signed scale, so a mirrored mesh really is mirrored.
    glm::vec3 s = glm::abs(scale);
    if (auto* m = dynamic_cast<CharacterMover*>(c)) {
      // A character ignores the object's scale. Bullet's capsule length excludes the caps: height
      // 2 and radius 0.5 give 1, and a height under twice the radius gives 0, a sphere.
      float r = std::max(m->radius, 0.01f);
      return std::make_unique<btCapsuleShape>(r, std::max(0.0f, m->height - 2.0f * r));
    }
    if (auto* box = dynamic_cast<BoxCollider*>(c)) {
      // Bullet takes half extents: size 2 at scale 3 gives 3. The floor keeps a flat box from
      // having zero thickness.
      glm::vec3 h = glm::max(glm::abs(box->size) * s * 0.5f, glm::vec3(0.001f));
      return std::make_unique<btBoxShape>(ToBt(h));
    }
    // A sphere cannot stretch, so the largest axis scale wins: radius 0.5 at scale (1, 2, 3)
    // becomes 1.5.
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
      // Without triangles the collider still gets a body, one that touches nothing.
      if (idx.empty()) return std::make_unique<btEmptyShape>();
      if (mustBeConvex || mesh->convex || mesh->isTrigger) {
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounds update, which then runs once after the last point.
        for (const glm::vec3& p : v) hull->addPoint(ToBt(p * scale), false);
        hull->recalcLocalAabb();
        return hull;
      }
      // Bullet's vertex array keeps pointers into these buffers, so the Body owns them and they
      // must not change while the shape lives. A body has one such set, which is enough: several
      // colliders force convex shapes, so this branch runs at most once per body.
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

// Scale is left out because it is baked into the shape. A character's capsule stays upright
// whatever its object's rotation, and sits at its world centre rather than the object's origin.
btTransform PhysicsWorld::Impl::PoseOf(const Body& b) {
  Transform* t = b.owner->transform;
  if (b.mover) return btTransform(btQuaternion::getIdentity(), ToBt(b.mover->WorldCenter()));
  return btTransform(ToBt(t->Rotation()), ToBt(t->Position()));
}

// Needs at least one collider, all on the same object. With `owned` set, the body becomes rb's own
// and takes its mass and motion settings; otherwise rb is only the body that this part moves with.
Body* PhysicsWorld::Impl::CreateBody(std::vector<Collider*> colliders, Rigidbody* rb, bool owned) {
  auto body = std::make_unique<Body>();
  Body& b = *body;
  Collider* first = colliders.front();
  b.owner = first->gameObject;
  b.colliders = std::move(colliders);
  b.rigidbody = rb;
  b.ownedByRigidbody = owned;
  b.mover = dynamic_cast<CharacterMover*>(first);
  // An owned body is never a trigger, since RebuildObject gives it only solid colliders; any other
  // body has a single collider, so the first one decides.
  b.trigger = !b.mover && !owned && first->isTrigger;

  bool kinematic = false, dynamic = false;
  if (b.mover) {
    kinematic = true;
  } else if (owned) {
    // A CharacterMover on the same object makes the body kinematic even when isKinematic is false.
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
  // Bullet's triangle mesh shape is meant for bodies that physics does not push, so dynamic bodies
  // get hulls.
  bool convexOnly = dynamic || b.colliders.size() > 1;
  // A lone shape needs a compound only to hold an offset centre. A character's centre is already
  // in its pose, so adding it here would count it twice.
  if (b.colliders.size() == 1 && (b.mover || first->center == glm::vec3(0.0f))) {
    b.shape = Shape(first, scale, convexOnly, b);
  } else {
    auto compound = std::make_unique<btCompoundShape>(true, int(b.colliders.size()));
    for (Collider* c : b.colliders) {
      auto part = Shape(c, scale, convexOnly, b);
      // The compound does not own its children, so `parts` keeps them alive. The centre takes the
      // signed scale: 1 at scale -2 lands at -2.
      compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(c->center * scale)), part.get());
      b.parts.push_back(std::move(part));
    }
    b.shape = std::move(compound);
  }

  btTransform pose = PoseOf(b);
  // Set before the body is constructed, because Bullet asks the motion state for the starting
  // pose.
  b.motion.target = pose;
  btScalar mass = 0;
  btVector3 inertia(0, 0, 0);
  if (dynamic) {
    // Bullet treats zero mass as static, so a dynamic body keeps a small minimum.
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
  // Keeps Bullet from putting the kinematic body to sleep.
  if (b.kind == Kind::Kinematic) o->setActivationState(DISABLE_DEACTIVATION);
  if (dynamic) {
    o->setDamping(Damping(rb->drag), Damping(rb->angularDrag));
    o->setAngularFactor(rb->freezeRotation ? 0.0f : 1.0f);
    // Must be set before the body joins the world, as adding it applies the world's gravity to
    // bodies without this flag.
    if (!rb->useGravity) o->setFlags(o->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Fast, small things (darts) are swept so they do not pass through walls.
    btVector3 mn, mx;
    b.shape->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 ext = (mx - mn) * 0.5f;
    // The thinnest half extent sets the sweep. For half extents 0.1, 0.1 and 0.5, a step longer
    // than 0.05 is swept with a sphere of radius 0.04, which fits inside the shape.
    btScalar small = std::max(btScalar(0.005), std::min({ext.x(), ext.y(), ext.z()}));
    o->setCcdMotionThreshold(small * 0.5f);
    o->setCcdSweptSphereRadius(small * 0.4f);
  }
  b.syncedVersion = b.owner->transform->Version();
  b.serial = ++nextBodySerial;
  b.moved = &moved;
  // The transform now refers to this body, so DestroyBody must remove the watcher before freeing
  // it.
  b.owner->transform->AddPoseWatcher(&b);

  world.addRigidBody(o);
  b.inWorld = true;
  if (dynamic) {
    if (!rb->useGravity) o->setGravity(btVector3(0, 0, 0));
    // Velocities come from the component, where DestroyBody saved them, so a rebuild does not stop
    // a moving body.
    o->setLinearVelocity(ToBt(rb->velocity_));
    o->setAngularVelocity(ToBt(rb->angularVelocity_));
    o->activate(true);
  }
  for (size_t i = 0; i < b.colliders.size(); ++i) {
    b.colliders[i]->body_ = &b;
    NoteShapeBuilt(b.colliders[i]);
  }
  if (owned) {
    // Notes the settings this body was built with, beside the live fields that the game may change
    // later.
    rb->body_ = &b;
    rb->appliedMass_ = rb->mass;
    rb->appliedKinematic_ = rb->isKinematic;
    rb->appliedGravity_ = rb->useGravity;
    rb->appliedDrag_ = rb->drag;
    rb->appliedAngularDrag_ = rb->angularDrag;
    rb->appliedFreezeRotation_ = rb->freezeRotation;
  }
  Body* raw = body.get();
  // Only the owning pointer moves; the Body stays at its address, so the links handed out above
  // remain valid.
  bodies.push_back(std::move(body));
  if (b.moving) movingBodies.push_back(raw);
  // A body is queued at most once per sync: with room for all, queueing never allocates.
  if (moved.capacity() < bodies.size()) {
    // Both lists grow together: if a ninth body exceeds a capacity of 8, each reserves 18.
    moved.reserve(bodies.size() * 2);
    syncing.reserve(bodies.size() * 2);
  }
  return raw;
}

void PhysicsWorld::Impl::WakeAround(btCollisionObject* o) {
  btVector3 mn, mx;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
  // The margin also catches bodies resting with a slight gap.
  btVector3 pad(0.05f, 0.05f, 0.05f);
  WakeCallback cb;
  broadphase.aabbTest(mn - pad, mx + pad, cb);
}

// Undoes CreateBody's links before freeing the body. Null is accepted, so callers can pass a
// collider's body_ unchecked.
void PhysicsWorld::Impl::DestroyBody(Body* b) {
  if (!b) return;
  btRigidBody* o = b->object.get();
  // The link is cleared only if it still points here, so a newer body is left alone.
  if (b->ownedByRigidbody && b->rigidbody && b->rigidbody->body_ == b) {
    if (b->kind == Kind::Dynamic) {
      // Saved for the next CreateBody, which starts a dynamic body with these velocities.
      b->rigidbody->velocity_ = ToGlm(o->getLinearVelocity());
      b->rigidbody->angularVelocity_ = ToGlm(o->getAngularVelocity());
    }
    b->rigidbody->body_ = nullptr;
  }
  for (Collider* c : b->colliders)
    if (c->body_ == b) c->body_ = nullptr;
  if (b->inWorld) {
    world.removeRigidBody(o);
    b->inWorld = false;
    // Runs after removal, so the search no longer finds this body, but before it is freed, because
    // its shape and pose give the area.
    WakeAround(o);  // whatever rested on it falls
  }
  b->owner->transform->RemovePoseWatcher(b);
  if (b->queued) {
    // Still to sync, perhaps in the sync under way: that one skips the empty slot.
    for (Body*& q : moved)
      if (q == b) q = nullptr;
    for (Body*& q : syncing)
      if (q == b) q = nullptr;
  }
  if (b->moving) std::erase(movingBodies, b);
  auto it = std::find_if(bodies.begin(), bodies.end(), [b](auto& u) { return u.get() == b; });
  // Frees the body, so neither b nor o may be used after this.
  if (it != bodies.end()) bodies.erase(it);
}

Rigidbody* PhysicsWorld::Impl::RegisteredRigidbody(GameObject* g) {
  for (auto& c : g->Components())
    if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->registered_) return rb;
  return nullptr;
}

Rigidbody* PhysicsWorld::Impl::AttachedRegistered(Collider* c) {
  // Starts at the collider's own object and climbs. An unregistered Rigidbody is passed over, so
  // one further up can take its place.
  for (GameObject* g = c->gameObject; g; g = g->transform->Parent() ? g->transform->Parent()->gameObject : nullptr)
    if (Rigidbody* rb = RegisteredRigidbody(g)) return rb;
  return nullptr;
}

// Pulls down every body of one object and builds them again from its current components.
void PhysicsWorld::Impl::RebuildObject(GameObject* g) {
  std::vector<Collider*> cols;
  RegisteredColliders(g, cols);
  // Solid colliders may share a body. Destroying it nulls body_ on all of them, so the later calls
  // get null and return.
  for (Collider* c : cols) DestroyBody(c->body_);
  Rigidbody* rb = RegisteredRigidbody(g);
  // Catches a body left when none of the object's registered colliders points to it any more.
  if (rb && rb->body_) DestroyBody(rb->body_);
  std::vector<Collider*> solid;
  for (Collider* c : cols) {
    bool mover = dynamic_cast<CharacterMover*>(c) != nullptr;
    // Solid colliders are pooled into one body; triggers and characters each get their own. A
    // Rigidbody with two boxes and a trigger ends up with two bodies.
    if (rb && !mover && !c->isTrigger) {
      solid.push_back(c);
      continue;
    }
    Rigidbody* attached = rb ? rb : AttachedRegistered(c);
    CreateBody({c}, mover ? nullptr : attached, false);
  }
  // With no solid colliders the Rigidbody gets no body, and its body_ stays null.
  if (rb && !solid.empty()) CreateBody(solid, rb, true);
}

void PhysicsWorld::Impl::WatchShape(Collider* c) {
  // A second call for a watched collider does nothing, so each has at most one slot.
  if (!c->ShapeWatched() || c->watchSlot_ != ~0u) return;
  // ShapeChanged casts statically by this kind, so it must match the collider's real type.
  ShapeKind kind = dynamic_cast<BoxCollider*>(c)       ? ShapeKind::Box
                   : dynamic_cast<SphereCollider*>(c)  ? ShapeKind::Sphere
                   : dynamic_cast<CapsuleCollider*>(c) ? ShapeKind::Capsule
                                                       : ShapeKind::Other;
  // The slot is assigned first because NoteShapeBuilt finds the entry through it.
  c->watchSlot_ = uint32_t(shapeWatch.size());
  shapeWatch.push_back({c, kind, {}});
  NoteShapeBuilt(c);
}

// Swapped out: the order of the list does not matter, as changes apply in serial order.
void PhysicsWorld::Impl::UnwatchShape(Collider* c) {
  uint32_t slot = c->watchSlot_;
  if (slot == ~0u) return;
  // With five entries, removing slot 1 moves entry 4 there and corrects its slot number. If c is
  // itself last, it is copied onto itself, which is why its slot is cleared only at the end.
  shapeWatch[slot] = shapeWatch.back();
  shapeWatch[slot].collider->watchSlot_ = slot;
  shapeWatch.pop_back();
  c->watchSlot_ = ~0u;
}

void PhysicsWorld::Impl::NoteShapeBuilt(Collider* c) {
  if (c->watchSlot_ == ~0u) return;
  Collider::ShapeFields& f = shapeWatch[c->watchSlot_].built;
  // Reset first, since a shape fills in only the fields it uses and the rest must not keep old
  // values.
  f = Collider::ShapeFields{};
  c->ReadShape(f);
}

bool PhysicsWorld::Impl::ShapeChanged(const ShapeWatch& w) {
  const Collider::ShapeFields& f = w.built;
  const Collider* c = w.collider;
  // Bit 0 of the flags is the trigger bit; the mask keeps other flags out of this comparison.
  auto base = [&] { return Collider::Same(c->center, f.center) && (c->isTrigger ? 1u : 0u) == (f.flags & 1u); };
  switch (w.kind) {
    case ShapeKind::Box: return !(base() && Collider::Same(static_cast<const BoxCollider*>(c)->size, f.size));
    case ShapeKind::Sphere: return !(base() && Collider::Same(static_cast<const SphereCollider*>(c)->radius, f.radius));
    case ShapeKind::Capsule: {
      auto* cap = static_cast<const CapsuleCollider*>(c);
      return !(base() && Collider::Same(cap->radius, f.radius) && Collider::Same(cap->height, f.height) &&
               cap->direction == f.direction);
    }
    case ShapeKind::Other: break;
  }
  // Shapes without a case of their own, such as meshes, are compared through the virtual call.
  return !c->SameShape(f);
}

// Descendants may be parts of a Rigidbody or character on this object, so their bodies are rebuilt
// with it, parent first.
void PhysicsWorld::Impl::RebuildHierarchy(GameObject* g) {
  RebuildObject(g);
  // Works on a copy of the child list. An inactive child is skipped together with everything below
  // it.
  std::vector<Transform*> kids = g->transform->Children();
  for (Transform* k : kids)
    if (k->gameObject->ActiveInHierarchy()) RebuildHierarchy(k->gameObject);
}

}  // namespace hw
