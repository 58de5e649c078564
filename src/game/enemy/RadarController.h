#pragma once
// The HUD radar: an arrow that turns towards a target and goes from green through yellow to red
// as the neighbour's walking distance to the player shrinks below 30 m.
#include <memory>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"

namespace hw {
class Image;
class Transform;
}  // namespace hw
class CalcNavMeshPathLength;

class RadarController : public hw::Component {
 public:
  RadarController();
  ~RadarController() override;

  hw::Image* direction = nullptr;
  hw::Image* radarScreen = nullptr;
  hw::Transform* target = nullptr;
  hw::Transform* radarHolder = nullptr;
  float angleBetween = 0.0f;
  float distanceToTarget = 0.0f;  // walking distance within 30 m; beyond, the straight line
  std::unique_ptr<CalcNavMeshPathLength> pathLength;
  glm::vec4 dirStartColor{1.0f};

  // The arrow's colour at walking distance d, from the current colour and the start colour.
  static glm::vec4 ColorByDistance(float d, const glm::vec4& current, const glm::vec4& startColor);
  // The signed bearing (degrees) from the holder's forward to the target, turning about its up.
  static float SignedBearing(const glm::vec3& forward, const glm::vec3& up, const glm::vec3& toTarget);

  void OnStart() override;
  void OnUpdate() override;
};
