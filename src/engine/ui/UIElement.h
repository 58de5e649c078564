#pragma once
// The common base of everything drawn or pressed in a canvas (images, texts, buttons,
// sliders). It finds its object's RectTransform lazily, as UI objects may be authored with
// their components in any order.
#include "engine/scene/Component.h"

namespace hw {

class RectTransform;
class UISystem;

class UIElement : public Component {
 public:
  ~UIElement() override;
  RectTransform* Rect() const;

 protected:
  friend class UISystem;
  mutable RectTransform* rect_ = nullptr;
};

}  // namespace hw
