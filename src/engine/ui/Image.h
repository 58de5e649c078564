#pragma once
// A picture or a plain colour filling its rectangle, optionally only partly: a horizontal or
// vertical bar, or a radial sweep (the charge ring, the key-hole progress).
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace hw {

enum class FillMethod { None = 0, Horizontal = 1, Vertical = 2, Radial360 = 3 };

class Image : public Graphic {
 public:
  Sprite* sprite = nullptr;  // null: a plain colour
  FillMethod fillMethod = FillMethod::None;
  // Horizontal: 0 fills from the left, 1 from the right. Vertical: 0 from the bottom,
  // 1 from the top. Radial360: the sweep starts at 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;  // Radial360
  float fillAmount = 1.0f;    // 0..1; ignored with FillMethod::None
  bool preserveAspect = false;
  // Nine-slice: borders of the picture in its pixels (left, right, top, bottom) drawn at
  // one canvas unit per pixel, while the middle stretches; panels keep their corners.
  // Used when non-zero, with a picture and no fill.
  glm::vec4 sliceBorder{0.0f};

  void SetFillAmount(float f);  // clamped to 0..1
  bool SetAnimatedFloat(const AnimatedProperty& p, float value) override {
    if (p.id == AnimatedPropertyId("fillAmount")) {
      SetFillAmount(value);
      return true;
    }
    return Graphic::SetAnimatedFloat(p, value);
  }
  Sprite* ActiveSprite() const { return overrideSprite_ ? overrideSprite_ : sprite; }
  void Populate(UIDrawList& out, const RectTransform& rt) override;
};

}  // namespace hw
