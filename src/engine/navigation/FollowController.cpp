/*
 * Turns a target transform into steering, one frame at a time. OnCreate caches the agent and
 * driver; OnUpdate then compares the target with the remembered plan, replans if needed and passes
 * the agent's desired velocity to the driver. An active driver gets a Move on each update that has
 * an active agent, zero when there is nowhere to go, so its damping keeps running.
 */
#include "engine/navigation/FollowController.h"

#include "engine/navigation/LocomotionDriver.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/tasks/Time.h"

namespace hw {

void FollowController::OnCreate() {
  agent_ = GetComponent<NavMeshAgent>();
  driver_ = GetComponent<LocomotionDriver>();
}

void FollowController::OnUpdate() {
  if (!agent_ || !agent_->IsActiveAndEnabled()) return;
  const bool driving = driver_ && driver_->IsActiveAndEnabled();
  if (!target) {
    plannedFor_ = nullptr;
    if (driving) driver_->Move(glm::vec3(0.0f));  // lets the stride settle instead of freezing mid-step
    return;
  }
  const glm::vec3 goal = target->Position();
  retryIn_ -= float(Time::deltaTime);
  const bool moved = target != plannedFor_ || glm::distance(goal, plannedTo_) > repathDistance || !agent_->HasPath();
  if (moved && retryIn_ <= 0.0f) {
    // Counts attempts, so failed plans are included.
    ++plans_;
    if (agent_->SetDestination(goal)) {
      plannedFor_ = target;
      plannedTo_ = goal;
      retryIn_ = 0.0f;
    } else {
      // Forgetting the target keeps moved true, so even a motionless target is tried again once
      // retryIn_ has run down.
      plannedFor_ = nullptr;
      retryIn_ = retrySeconds;
    }
  }
  if (!driving) return;
  if (agent_->HasPath() && agent_->RemainingDistance() > agent_->stoppingDistance)
    driver_->Move(agent_->DesiredVelocity());
  else
    driver_->Move(glm::vec3(0.0f));
}

HW_COMPONENT(FollowController) {
  t.Field("target", &FollowController::target)
      .Field("repathDistance", &FollowController::repathDistance)
      .Range(0.0, 100.0)
      .Field("retrySeconds", &FollowController::retrySeconds)
      .Range(0.0, 60.0)
      .ExposeGetter("planCount", [](const FollowController& f) { return f.PlanCount(); })
      .ExposeGetter("enabled", [](const FollowController& f) { return f.Enabled(); });
}

}  // namespace hw
