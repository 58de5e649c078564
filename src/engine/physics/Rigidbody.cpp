/*
 * Forwards velocity, force, torque and sleep calls to the Bullet body behind the component, and
 * tells the current PhysicsWorld when the component is enabled, disabled, destroyed or changed
 * through a setter. The calls that push, wake or put to sleep act only on a dynamic body, found
 * through one helper. While no body exists, velocities and instant pushes collect in velocity_ and
 * angularVelocity_ instead. Bodies are created and destroyed by the world, so body_ may be null in
 * every method here.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"

namespace hw {

using namespace physics_detail;

namespace {
// Null means either no body or one that isn't dynamic; callers that treat the two differently test
// body_ as well.
btRigidBody* Moving(Body* b) { return b && b->kind == Kind::Dynamic ? b->object.get() : nullptr; }
}  // namespace

void Rigidbody::SetKinematic(bool on) {
  isKinematic = on;
  // The field is written first because RigidbodyChanged reads it back, then records it as applied
  // so the next sync finds no difference.
  if (PhysicsWorld* w = PhysicsWorld::Current(); w && registered_) w->RigidbodyChanged(this);
}

void Rigidbody::SetMass(float kg) {
  mass = kg;
  if (PhysicsWorld* w = PhysicsWorld::Current(); w && registered_) w->RigidbodyChanged(this);
}

void Rigidbody::SetUseGravity(bool on) {
  useGravity = on;
  if (PhysicsWorld* w = PhysicsWorld::Current(); w && registered_) w->RigidbodyChanged(this);
}

glm::vec3 Rigidbody::Velocity() const {
  if (body_ && body_->kind != Kind::Static) return ToGlm(body_->object->getLinearVelocity());
  return velocity_;
}

void Rigidbody::SetVelocity(const glm::vec3& v) {
  if (btRigidBody* o = Moving(body_)) {
    o->setLinearVelocity(ToBt(v));
    if (v != glm::vec3(0.0f)) o->activate(true);
  } else if (!body_) {
    velocity_ = v;
  }
}

glm::vec3 Rigidbody::AngularVelocity() const {
  if (body_ && body_->kind != Kind::Static) return ToGlm(body_->object->getAngularVelocity());
  return angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
  if (btRigidBody* o = Moving(body_)) {
    o->setAngularVelocity(ToBt(w));
    if (w != glm::vec3(0.0f)) o->activate(true);
  } else if (!body_) {
    angularVelocity_ = w;
  }
}

void Rigidbody::AddForce(const glm::vec3& f, ForceMode mode) {
  btRigidBody* o = Moving(body_);
  if (!o) {
    // No body yet: keep the instant changes so the body starts with them.
    if (!body_ && !isKinematic) {
      // An impulse of 10 on a mass of 2 adds 5 to the stored velocity. Force and Acceleration act
      // over a step's time, so without a body they leave nothing to store.
      if (mode == ForceMode::Impulse && mass > 0.0f) velocity_ += f / mass;
      if (mode == ForceMode::VelocityChange) velocity_ += f;
    }
    return;
  }
  o->activate(true);
  switch (mode) {
    case ForceMode::Force: o->applyCentralForce(ToBt(f)); break;
    // Dividing by the inverse mass multiplies by the mass: 3 at mass 2 is 3 / 0.5 = 6 of force,
    // which Bullet turns back into an acceleration of 3.
    case ForceMode::Acceleration: o->applyCentralForce(ToBt(f) / o->getInvMass()); break;
    case ForceMode::Impulse: o->applyCentralImpulse(ToBt(f)); break;
    case ForceMode::VelocityChange: o->setLinearVelocity(o->getLinearVelocity() + ToBt(f)); break;
  }
}

void Rigidbody::AddForceAtPosition(const glm::vec3& f, const glm::vec3& position, ForceMode mode) {
  btRigidBody* o = Moving(body_);
  if (!o) {
    // Without a dynamic body there is no centre of mass to measure from, so only the linear part
    // is kept.
    AddForce(f, mode);
    return;
  }
  o->activate(true);
  // Bullet takes the point as a world-axes offset from the centre of mass; this offset is what
  // produces the turn.
  btVector3 rel = ToBt(position) - o->getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: o->applyForce(ToBt(f), rel); break;
    case ForceMode::Acceleration: o->applyForce(ToBt(f) / o->getInvMass(), rel); break;
    case ForceMode::Impulse: o->applyImpulse(ToBt(f), rel); break;
    case ForceMode::VelocityChange: o->applyImpulse(ToBt(f) / o->getInvMass(), rel); break;
  }
}

void Rigidbody::AddTorque(const glm::vec3& t, ForceMode mode) {
  btRigidBody* o = Moving(body_);
  if (!o) return;
  o->activate(true);
  switch (mode) {
    case ForceMode::Force: o->applyTorque(ToBt(t)); break;
    // Inverting the inverse inertia gives the world-space inertia tensor, so the resulting angular
    // acceleration is t whatever the body's shape and mass.
    case ForceMode::Acceleration: o->applyTorque(o->getInvInertiaTensorWorld().inverse() * ToBt(t)); break;
    case ForceMode::Impulse: o->applyTorqueImpulse(ToBt(t)); break;
    case ForceMode::VelocityChange: o->setAngularVelocity(o->getAngularVelocity() + ToBt(t)); break;
  }
}

bool Rigidbody::IsSleeping() const {
  btRigidBody* o = Moving(body_);
  return o && o->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
  if (btRigidBody* o = Moving(body_)) o->activate(true);
}

void Rigidbody::Sleep() {
  if (btRigidBody* o = Moving(body_)) {
    // Velocities are cleared first so that the body doesn't resume its old motion when something
    // wakes it.
    o->setLinearVelocity(btVector3(0, 0, 0));
    o->setAngularVelocity(btVector3(0, 0, 0));
    o->setActivationState(ISLAND_SLEEPING);
  }
}

glm::vec3 Rigidbody::Position() const {
  if (body_) return ToGlm(body_->object->getWorldTransform().getOrigin());
  return transform->Position();
}

Rigidbody::~Rigidbody() {
  // If the world went first, Current() is null and its destructor has already cleared body_.
  if (PhysicsWorld* w = PhysicsWorld::Current(); w && (registered_ || body_)) w->RigidbodyDestroyed(this);
}

void Rigidbody::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->RigidbodyEnabled(this);
}

void Rigidbody::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->RigidbodyDisabled(this);
}

HW_COMPONENT(Rigidbody) {
  t.Field("mass", &Rigidbody::mass)
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("freezeRotation", &Rigidbody::freezeRotation)
      .ExposeGetter("velocity", [](const Rigidbody& r) { return r.Velocity(); });
}

}  // namespace hw
