#pragma once
// A character that walks the navigation mesh. Give it a destination and it plans a path and
// follows it smoothly, turning at its angular speed, accelerating and braking to stop within
// its stopping distance.
//
// With updatePosition off, the agent does not move its object: something else does (a
// locomotion driver following DesiredVelocity()), and the agent takes its position from the
// transform every frame. With updateRotation off it never turns its object.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/navigation/NavMesh.h"
#include "engine/scene/Component.h"

namespace hw {

class NavigationWorld;

class NavMeshAgent : public Component {
 public:
  NavMeshAgent();
  ~NavMeshAgent() override;

  // Authored.
  float speed = 3.5f;             // metres per second
  float angularSpeed = 120.0f;    // degrees per second
  float acceleration = 8.0f;      // metres per second squared
  float stoppingDistance = 0.0f;  // metres
  float radius = 0.5f;
  float height = 2.0f;
  float baseOffset = 0.0f;  // the object's origin above the mesh
  bool autoBraking = true;
  bool updatePosition = true;
  bool updateRotation = true;
  bool isStopped = false;  // keeps the path but wants no velocity

  // Plans a path to `target`; false when the target is nowhere near the mesh or the agent
  // is not on it. An unreachable target gives a partial path to the nearest point.
  bool SetDestination(const glm::vec3& target);
  glm::vec3 Destination() const { return destination_; }
  void ResetPath();
  // Puts the agent at the nearest mesh point to `position` (within a few metres); clears the path.
  bool Warp(const glm::vec3& position);

  glm::vec3 DesiredVelocity() const { return desiredVelocity_; }
  glm::vec3 Velocity() const { return velocity_; }
  // The walking distance left along the path; 0 without one.
  float RemainingDistance() const { return remainingDistance_; }
  bool HasPath() const { return hasPath_; }
  bool PathPending() const { return false; }  // paths are planned at once
  NavMeshPathStatus PathStatus() const { return pathStatus_; }
  const std::vector<glm::vec3>& PathCorners() const { return corners_; }
  glm::vec3 SteeringTarget() const { return corners_.empty() ? nextPosition_ : corners_.front(); }
  // Where the agent is on the mesh.
  glm::vec3 NextPosition() const { return nextPosition_; }
  bool IsOnNavMesh() const { return onMesh_; }
  // A fresh path from where the agent stands; does not change its own path.
  bool CalculatePath(const glm::vec3& target, NavMeshPath& path) const;

  void OnEnable() override;
  void OnDisable() override;

  struct State;

 private:
  friend class NavigationWorld;
  void Tick(float dt);
  bool Remap(const glm::vec3& at);
  bool Replan();
  void Steer();
  std::unique_ptr<State> state_;
  glm::vec3 destination_{0.0f};
  glm::vec3 desiredVelocity_{0.0f};
  glm::vec3 velocity_{0.0f};
  glm::vec3 nextPosition_{0.0f};
  float remainingDistance_ = 0.0f;
  bool hasPath_ = false;
  bool onMesh_ = false;
  bool registered_ = false;
  NavMeshPathStatus pathStatus_ = NavMeshPathStatus::PathInvalid;
  std::vector<glm::vec3> corners_;
  uint32_t seenMeshVersion_ = 0;
  uint32_t seenTransformVersion_ = 0;
  float replanTimer_ = 0.0f;
};

}  // namespace hw
