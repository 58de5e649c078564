#pragma once
// Switches one component off while the player is farther than `distanceToDisable` from its
// centre and on again when the player comes back, in one step.
#include "engine/scene/Component.h"

namespace hw {
class Transform;
}

class ComponentDisableByDistance : public hw::Component {
 public:
  hw::Component* disablingComponent = nullptr;  // nothing happens without one
  float distanceToDisable = 20.0f;               // metres; exactly at it counts as near
  hw::Transform* centerPoint = nullptr;          // this object if unset

  bool Disabled() const { return disable; }
  // Switches the component back on and stops the script (a view that is not the player's).
  void EnableAndStop();

  void OnStart() override;
  void OnLateUpdate() override;

 private:
  hw::Transform* _transform = nullptr;
  bool disable = false;  // the component is taken to start enabled, as authored
  float distance = 0.0f;

  friend struct ComponentDisableByDistanceFields;
};
