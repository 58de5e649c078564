#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace hw {

using namespace physics_detail;

// ---- the world -------------------------------------------------------------------------------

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
    b->owner->transform->RemovePoseWatcher(b.get());
    for (Collider* c : b->colliders) {
      c->body_ = nullptr;
      c->registered_ = false;
      c->watchSlot_ = ~0u;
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

// ---- the components ------------------------------------------------------------------------------

void PhysicsWorld::ColliderEnabled(Collider* c) {
  if (c->registered_) return;
  c->registered_ = true;
  c->serial_ = ++impl_->nextSerial;
  impl_->WatchShape(c);
  Rigidbody* rb = Impl::RegisteredRigidbody(c->gameObject);
  bool mover = dynamic_cast<CharacterMover*>(c) != nullptr;
  if (rb && !mover && !c->isTrigger) {
    impl_->RebuildObject(c->gameObject);
    return;
  }
  Rigidbody* attached = rb ? rb : Impl::AttachedRegistered(c);
  impl_->CreateBody({c}, mover ? nullptr : attached, false);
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
  im.UnwatchShape(c);
  if (b) {
    if (b->colliders.size() > 1) {
      im.RebuildObject(c->gameObject);
    } else {
      im.DestroyBody(b);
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
  im.UnwatchShape(c);
  auto has = [c](const auto& x) { return x.a == c || x.b == c; };
  std::erase_if(im.triggers, has);
  std::erase_if(im.touches, has);
  // Events still queued in this step (a handler unloading a scene) skip it.
  for (auto& e : im.triggerEvents)
    if (has(e)) e.a = e.b = nullptr;
  for (auto& t : im.collisionEvents)
    if (has(t)) t.a = t.b = nullptr;
  // Its body goes; the other colliders of a compound one are going with the same object.
  if (c->body_) im.DestroyBody(c->body_);
  c->body_ = nullptr;
}

void PhysicsWorld::RigidbodyDestroyed(Rigidbody* rb) {
  Impl& im = *impl_;
  rb->registered_ = false;
  if (rb->body_) im.DestroyBody(rb->body_);
  for (auto& b : im.bodies)
    if (b->rigidbody == rb) b->rigidbody = nullptr;
}

void PhysicsWorld::ColliderChanged(Collider* c) {
  if (c->registered_) impl_->RebuildObject(c->gameObject);
}

void PhysicsWorld::RigidbodyEnabled(Rigidbody* rb) {
  if (rb->registered_ && rb->body_) return;
  rb->registered_ = true;
  impl_->RebuildHierarchy(rb->gameObject);
}

void PhysicsWorld::RigidbodyDisabled(Rigidbody* rb) {
  if (!rb->registered_) return;
  rb->registered_ = false;
  if (rb->body_) impl_->DestroyBody(rb->body_);
  impl_->RebuildHierarchy(rb->gameObject);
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
    o->setAngularFactor(rb->freezeRotation ? 0.0f : 1.0f);
    if (rb->freezeRotation) o->setAngularVelocity(btVector3(0, 0, 0));
    o->activate(true);
  }
  rb->appliedMass_ = rb->mass;
  rb->appliedKinematic_ = rb->isKinematic;
  rb->appliedGravity_ = rb->useGravity;
  rb->appliedDrag_ = rb->drag;
  rb->appliedAngularDrag_ = rb->angularDrag;
  rb->appliedFreezeRotation_ = rb->freezeRotation;
}

// ---- keeping bodies in step --------------------------------------------------------------------
//
// Nothing here walks every body. A moved transform has queued its bodies (Body::PoseChanged);
// rigid bodies are few; only the colliders' shape fields, plain fields written in place, are
// compared one by one, against the built ones kept side by side in the watch list.

void PhysicsWorld::SyncTransforms() { Sync(true); }

void PhysicsWorld::BeforeUpdate() { SyncTransforms(); }

void PhysicsWorld::Sync(bool checkShapes) {
  Impl& im = *impl_;
  im.ApplyRigidbodyFields(*this);
  if (checkShapes) im.RebuildChangedShapes();
  im.FollowMovedTransforms();
}

// Authored fields of a rigid body changed in place (isKinematic, mass...).
void PhysicsWorld::Impl::ApplyRigidbodyFields(PhysicsWorld& module) {
  // Index loop: a kind change keeps the body, so the list stays as it is.
  for (size_t i = 0; i < movingBodies.size(); ++i) {
    Body* b = movingBodies[i];
    Rigidbody* rb = b->rigidbody;
    if (!b->ownedByRigidbody || !rb) continue;
    if (rb->isKinematic != rb->appliedKinematic_ || rb->mass != rb->appliedMass_ ||
        rb->useGravity != rb->appliedGravity_ || rb->drag != rb->appliedDrag_ ||
        rb->angularDrag != rb->appliedAngularDrag_ || rb->freezeRotation != rb->appliedFreezeRotation_)
      module.RigidbodyChanged(rb);
  }
}

// Shape fields changed in place: their objects' bodies are built again, in registration order
// so that every run adds them to Bullet alike.
void PhysicsWorld::Impl::RebuildChangedShapes() {
  reshaped.clear();
  for (const ShapeWatch& w : shapeWatch)
    if (ShapeChanged(w)) reshaped.push_back(w.collider);
  if (reshaped.empty()) return;
  std::sort(reshaped.begin(), reshaped.end(), [](const Collider* a, const Collider* b) { return a->serial_ < b->serial_; });
  for (Collider* c : reshaped)
    if (c->IsRegistered() && ShapeChanged(shapeWatch[c->watchSlot_])) RebuildObject(c->gameObject);  // once per object
}

// Bodies whose transform moved follow it (or, for a scaled transform, are built again).
void PhysicsWorld::Impl::FollowMovedTransforms() {
  if (moved.empty()) return;
  std::swap(moved, syncing);
  std::sort(syncing.begin(), syncing.end(), [](const Body* a, const Body* b) {
    return (a ? a->serial : 0) < (b ? b->serial : 0);
  });
  // Index loop: a rebuild empties the slots of the bodies it pulls down.
  for (size_t i = 0; i < syncing.size(); ++i) {
    Body* b = syncing[i];
    if (!b) continue;
    b->queued = false;
    Transform* t = b->owner->transform;
    uint32_t v = t->Version();
    if (v == b->syncedVersion) continue;  // it wrote this pose itself
    if (!b->mover && t->LossyScale() != b->builtScale) {
      RebuildObject(b->owner);
      continue;
    }
    b->syncedVersion = v;
    btRigidBody* o = b->object.get();
    btTransform pose = PoseOf(*b);
    switch (b->kind) {
      case Kind::Static:
        o->setWorldTransform(pose);
        o->setInterpolationWorldTransform(pose);
        world.updateSingleAabb(o);
        WakeAround(o);
        break;
      case Kind::Kinematic:
        b->motion.target = pose;
        o->setWorldTransform(pose);
        world.updateSingleAabb(o);
        break;
      case Kind::Dynamic:
        // Moved from outside: a teleport, velocity kept.
        o->setWorldTransform(pose);
        o->setInterpolationWorldTransform(pose);
        o->activate(true);
        world.updateSingleAabb(o);
        break;
    }
  }
  syncing.clear();
}

}  // namespace hw
