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
  // While its transform moves, the carve stays where it was; it moves once the transform
  // has stood still over a frame (a swinging door carves where it comes to rest).
  bool carveOnlyStationary = false;

  void OnEnable() override;
  void OnDisable() override;

  // Whether the carve is in the mesh now.
  bool IsCarving() const { return ref_ != 0; }
  // Where the carve was last placed (world centre, yaw about the vertical in radians), and
  // how many times it was placed since the obstacle was made.
  glm::vec3 CarvedCenter() const { return carvedCenter_; }
  float CarvedYaw() const { return carvedYaw_; }
  int CarveCount() const { return carves_; }

 private:
  friend class NavigationWorld;
  uint32_t ref_ = 0;  // the tile cache's obstacle
  glm::vec3 carvedCenter_{0.0f};
  glm::vec3 carvedHalf_{0.0f};
  float carvedYaw_ = 0.0f;
  glm::vec3 lastCenter_{0.0f};  // the pose at the last update, to tell a still obstacle
  float lastYaw_ = 0.0f;
  int carves_ = 0;
  bool registered_ = false;
};

}  // namespace hw
