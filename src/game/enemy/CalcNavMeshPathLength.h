#pragma once
// Whether one navigation agent can walk to a point, and how far that walk is. Holds no state
// between calls; a fresh path is planned each time.
#include <glm/glm.hpp>

#include "engine/navigation/NavMesh.h"

namespace hw {
class NavMeshAgent;
}

class CalcNavMeshPathLength {
 public:
  explicit CalcNavMeshPathLength(hw::NavMeshAgent* agent) : agent_(agent) {}

  // True when the agent's path to the position reaches it (not only comes near). False without
  // an agent or a mesh.
  bool IsPathComplete(const glm::vec3& targetPosition);
  // The walking length to the position; the straight-line distance when no path is found.
  float CalcPathLength(const glm::vec3& targetPosition);

  hw::NavMeshAgent* Agent() const { return agent_; }

 private:
  hw::NavMeshAgent* agent_ = nullptr;
  hw::NavMeshPath path_;  // reused, so the per-frame callers do not allocate
};
