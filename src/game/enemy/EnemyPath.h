#pragma once
// A guard's wander points: every object below the path's own, in hierarchy order. The guard
// asks for a random one each time it gets up.
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/system/Random.h"

namespace hw {
class Transform;
}

class EnemyPath : public hw::Component {
 public:
  // Collected before the first frame (the path object itself is not one).
  std::vector<hw::Transform*> points;
  // The last point handed out, or none.
  hw::Transform* currentPoint = nullptr;

  // A point chosen uniformly at random; the path's own position when it has none.
  glm::vec3 GetNextPoint();
  void CollectPoints();

  void OnStart() override;

 private:
  // Its own stream (RandomStreamFor): the neighbour's walks do not depend on how often the
  // guards get up.
  hw::Random rng_;
};
