#pragma once
// Shows the on-screen joystick where the finger holding it is: the base centred on the
// stick's centre and sized to its radius, the knob at the finger. Hidden (culled, its active
// flag left alone) while no finger holds the stick, unless alwaysShown.
#include <glm/glm.hpp>

#include "engine/ui/UIElement.h"

namespace hw {

class JoystickView : public UIElement {
 public:
  RectTransform* base = nullptr;
  RectTransform* knob = nullptr;
  bool alwaysShown = false;

  void OnLateUpdate() override;

 private:
  glm::vec2 placedCentre_{-1e9f};
  float placedRadius_ = -1.0f;
};

}  // namespace hw
