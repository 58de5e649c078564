#pragma once
// A rigid body: the colliders on its object move as one under gravity, forces and contacts
// (dynamic), or follow the transform and push others (kinematic). A dynamic body writes its
// pose into the transform after every physics step; moving the transform of a kinematic
// body moves the body. A Rigidbody on an object with a CharacterMover acts as kinematic:
// the mover owns that object's pose.
#include <glm/glm.hpp>

#include "engine/physics/Physics.h"
#include "engine/scene/Component.h"

namespace hw {

class PhysicsWorld;
namespace physics_detail {
struct Body;
}

class Rigidbody : public Component {
 public:
  ~Rigidbody() override;
  // Authored; changes are picked up at the next physics step (the setters apply at once).
  float mass = 1.0f;          // kilograms
  bool isKinematic = false;
  bool useGravity = true;
  float drag = 0.0f;          // linear damping, per second
  float angularDrag = 0.05f;  // angular damping, per second
  bool freezeRotation = false;  // pushes move it but never turn it (a walking figure)

  bool IsKinematic() const { return isKinematic; }
  void SetKinematic(bool on);
  void SetMass(float kg);
  void SetUseGravity(bool on);

  glm::vec3 Velocity() const;
  void SetVelocity(const glm::vec3& v);
  glm::vec3 AngularVelocity() const;  // radians per second, world axes
  void SetAngularVelocity(const glm::vec3& w);

  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const glm::vec3& force, const glm::vec3& position, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

  bool IsSleeping() const;
  void WakeUp();
  void Sleep();

  // The body's pose now (the transform catches up after the step).
  glm::vec3 Position() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  physics_detail::Body* body_ = nullptr;
  bool registered_ = false;
  // What the body was last told, to notice authored fields changed in place.
  float appliedMass_ = -1.0f;
  bool appliedKinematic_ = false;
  bool appliedGravity_ = true;
  float appliedDrag_ = -1.0f;
  float appliedAngularDrag_ = -1.0f;
  bool appliedFreezeRotation_ = false;
  // Kept while no body exists (no colliders yet, or no physics world).
  glm::vec3 velocity_{0.0f};
  glm::vec3 angularVelocity_{0.0f};
};

}  // namespace hw
