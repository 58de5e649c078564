#pragma once
// Something a canvas draws: a colour with alpha, and whether it catches pointers.
// Shown when its object is active in the hierarchy and the component is enabled.
#include <glm/glm.hpp>

#include "engine/animation/IAnimatable.h"
#include "engine/ui/UIElement.h"

namespace hw {

struct Sprite;
class UIDrawList;

// Clips fade and tint graphics through "alpha" and "color.r/g/b/a" (the eyes panel, menus).
class Graphic : public UIElement, public IAnimatable {
 public:
  bool SetAnimatedFloat(const AnimatedProperty& p, float value) override {
    switch (p.id) {
      case AnimatedPropertyId("alpha"):
      case AnimatedPropertyId("color.a"): color.a = value; return true;
      case AnimatedPropertyId("color.r"): color.r = value; return true;
      case AnimatedPropertyId("color.g"): color.g = value; return true;
      case AnimatedPropertyId("color.b"): color.b = value; return true;
      default: return false;
    }
  }
  glm::vec4 color{1.0f};
  // Catches pointers (and hides what is under it from them); buttons need one.
  bool raycastTarget = true;

  // The colour drawn: color times the tint of a button or slider driving it.
  glm::vec4 DrawColor() const { return color * tint_; }
  // Adds the element's triangles, in screen pixels.
  virtual void Populate(UIDrawList& out, const RectTransform& rt) = 0;

 protected:
  friend class Button;
  friend class Slider;
  glm::vec4 tint_{1.0f};
  Sprite* overrideSprite_ = nullptr;  // a button's pressed or disabled picture
};

}  // namespace hw
