#pragma once
// A light in the scene: the sun (directional), point lights and spot lights (the flashlight).
// It shines along its transform's forward (+Z) where it has a direction. Switch it off with
// SetEnabled(false) or by hiding its object.
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/InstanceList.h"

namespace hw {

enum class LightType { Directional, Point, Spot };

class Light : public Component {
 public:
  Light();
  ~Light() override;

  LightType type = LightType::Point;
  glm::vec4 color{1.0f};
  float intensity = 1.0f;
  float range = 10.0f;      // point and spot: light fades to nothing at this distance
  float spotAngle = 30.0f;  // spot: full cone angle in degrees
  bool shadows = false;     // directional only: the sun's shadow map

  bool IsLit() const { return IsActiveAndEnabled() && intensity > 0.0f; }

  // The enabled lights on active objects (an InstanceList: in it from OnEnable to
  // OnDisable, in no set order). A switched-off light is not in it.
  static const std::vector<Light*>& All();

  void OnEnable() override;
  void OnDisable() override;

 private:
  static inline InstanceList<Light> all_;
  InstanceSlot slot_;
};

}  // namespace hw
