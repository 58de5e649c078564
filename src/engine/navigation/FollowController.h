#pragma once
// A standard character component: walks its LocomotionDriver after a target transform, with
// the NavMeshAgent on the same object planning the way. The agent only plans (updatePosition
// and updateRotation off); the driver moves. Within the agent's stopping distance the figure
// stands and waits; when the target goes on, it follows again.
//
// A path is planned when the target has moved more than repathDistance from where the last
// path was planned to, not every frame. A target off the mesh (in the air, on a ladder) is
// asked for again at most every retrySeconds.
//
//   component FollowController { target @Somebody  repathDistance 0.3 }
#include <glm/glm.hpp>

#include "engine/scene/Component.h"

namespace hw {

class LocomotionDriver;
class NavMeshAgent;

class FollowController : public Component {
 public:
  // Authored.
  Transform* target = nullptr;
  float repathDistance = 0.3f;  // metres the target moves before the path is planned again
  float retrySeconds = 0.5f;    // after a failed plan

  // Taken when the object is made (the agent and driver on the same object).
  NavMeshAgent* Agent() const { return agent_; }
  LocomotionDriver* Driver() const { return driver_; }
  void SetTarget(Transform* t) { target = t; }
  // How many paths were planned since the object was made.
  int PlanCount() const { return plans_; }

  void OnCreate() override;
  void OnUpdate() override;

 private:
  NavMeshAgent* agent_ = nullptr;
  LocomotionDriver* driver_ = nullptr;
  Transform* plannedFor_ = nullptr;  // the target the last path went to
  glm::vec3 plannedTo_{0.0f};
  float retryIn_ = 0.0f;
  int plans_ = 0;
};

}  // namespace hw
