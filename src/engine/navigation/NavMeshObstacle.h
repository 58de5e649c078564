#pragma once
// A box that carves the navigation mesh while enabled (a door leaf, a parked car). It follows
// its transform: turning and moving re-carve within a frame. The carved area is the box grown
// by the agents' radius, turned about the vertical axis only.
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"

namespace hw {

class NavigationWorld;

class NavMeshObstacle : public Component {
 public:
  ~NavMeshObstacle() override;
  glm::vec3 size{1.0f};
  glm::vec3 center{0.0f};
  bool carve = true;  // false: only marks the object (it never blocks paths)

  void OnEnable() override;
  void OnDisable() override;

  // Whether the carve is in the mesh now.
  bool IsCarving() const { return ref_ != 0; }

 private:
  friend class NavigationWorld;
  uint32_t ref_ = 0;  // the tile cache's obstacle
  glm::vec3 carvedCenter_{0.0f};
  glm::vec3 carvedHalf_{0.0f};
  float carvedYaw_ = 0.0f;
  bool registered_ = false;
};

}  // namespace hw
