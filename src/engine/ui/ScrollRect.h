#pragma once
// A vertical list that scrolls inside its own rectangle: its children are drawn and hit only
// inside it, moved up by `offset` canvas units. The content's length is that of a
// LayoutGroup on the same object (the children it stacks); without one nothing scrolls.
//
// A finger or the mouse that goes down in it and moves further than `dragThreshold` pixels
// along the list drags it; a button pressed under that pointer is let go without a click. The
// mouse wheel over it (cursor free) scrolls `wheelStep` canvas units a tick. The UI system
// clamps the offset at every layout, so a list that shrinks never shows empty space above.
//   component ScrollRect { wheelStep 60 }
#include <cstdint>

#include "engine/scene/InstanceList.h"
#include "engine/ui/UIElement.h"

namespace hw {

class ScrollRect : public UIElement {
 public:
  float offset = 0.0f;          // canvas units; 0 shows the top
  float wheelStep = 60.0f;      // canvas units per wheel tick
  float dragThreshold = 12.0f;  // pixels a pointer moves before it drags

  // How far the content reaches past the rectangle (0 when it fits), as last laid out.
  float MaxOffset() const { return maxOffset_; }
  void ScrollBy(float canvasUnits) { SetOffset(offset + canvasUnits); }
  void SetOffset(float canvasUnits);
  bool IsDragging() const { return dragPointer_ != kNone; }

  void OnEnable() override;
  void OnDisable() override;
  ~ScrollRect() override;
  // The enabled lists on active objects (in no set order): the layout looks for lists only
  // while there is one.
  static const std::vector<ScrollRect*>& All();

  static constexpr int64_t kNone = INT64_MIN;

 private:
  friend class UISystem;
  static inline InstanceList<ScrollRect> all_;
  InstanceSlot slot_;
  float maxOffset_ = 0.0f;
  // A pointer that went down in the list: it drags once it passes the threshold.
  int64_t candidate_ = kNone;
  int64_t dragPointer_ = kNone;
  float startY_ = 0.0f;       // pixels
  float startOffset_ = 0.0f;  // canvas units
};

}  // namespace hw
