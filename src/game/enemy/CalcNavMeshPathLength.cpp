#include "game/enemy/CalcNavMeshPathLength.h"

#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

bool CalcNavMeshPathLength::IsPathComplete(const glm::vec3& targetPosition) {
  if (!agent_ || !agent_->Enabled()) return false;
  path_.Clear();
  if (!agent_->CalculatePath(targetPosition, path_)) return false;
  return path_.status == hw::NavMeshPathStatus::PathComplete;
}

float CalcNavMeshPathLength::CalcPathLength(const glm::vec3& targetPosition) {
  if (!agent_) return 0.0f;
  const glm::vec3 from = agent_->transform->Position();
  path_.Clear();
  if (agent_->Enabled()) agent_->CalculatePath(targetPosition, path_);
  // An incomplete walk is judged by the straight line: the partial path's end says nothing
  // about how far the target really is.
  if (path_.status != hw::NavMeshPathStatus::PathComplete) return glm::length(targetPosition - from);
  // The agent's position, every corner, then the target itself.
  float sum = 0.0f;
  glm::vec3 prev = from;
  for (const glm::vec3& c : path_.corners) {
    sum += glm::length(c - prev);
    prev = c;
  }
  return sum + glm::length(targetPosition - prev);
}
