#include "game/enemy/CalcNavMeshPathLength.h"

#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/GameObject.h"

bool CalcNavMeshPathLength::IsPathComplete(const glm::vec3& targetPosition) {
  if (!agent_) return false;
  path_.Clear();
  if (!agent_->CalculatePath(targetPosition, path_)) return false;
  return path_.status == hw::NavMeshPathStatus::PathComplete;
}

float CalcNavMeshPathLength::CalcPathLength(const glm::vec3& targetPosition) {
  if (!agent_) return 0.0f;
  const glm::vec3 from = agent_->transform->Position();
  path_.Clear();
  if (!agent_->CalculatePath(targetPosition, path_) || path_.corners.size() < 2)
    return glm::length(targetPosition - from);
  return hw::NavMesh::PathLength(path_);
}
