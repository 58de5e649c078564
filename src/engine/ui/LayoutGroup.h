#pragma once
// Stacks the active children of its element one after another, top to bottom (Vertical) or
// left to right (Horizontal), each keeping its own size along the stacking direction: the
// help panel's quest list, a row of inventory slots. It drives the children's anchors, pivot
// and anchoredPosition (authored values of those are overwritten); with stretchAcross the
// children also fill the group across the stacking direction.
#include <glm/glm.hpp>

#include "engine/ui/UIElement.h"

namespace hw {

enum class LayoutDirection { Vertical = 0, Horizontal = 1 };

class LayoutGroup : public UIElement {
 public:
  LayoutDirection direction = LayoutDirection::Vertical;
  float spacing = 0.0f;
  glm::vec4 padding{0.0f};  // left, right, top, bottom
  bool stretchAcross = true;

  // Positions the children (the UI system calls it before laying them out).
  void Arrange();
  // Length of the stack along its direction, padding included, after the last Arrange.
  float ContentLength() const { return contentLength_; }

 private:
  float contentLength_ = 0.0f;
};

}  // namespace hw
