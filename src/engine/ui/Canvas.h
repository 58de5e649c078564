#pragma once
// The root of a tree of UI elements, covering the whole screen.
//
// Layout happens in canvas units; one canvas unit is Scale() screen pixels:
// - ConstantPixelSize: scaleFactor x the screen's DPI scale, so an element keeps its physical
//   size from a laptop to a retina display;
// - ScaleWithScreenSize: the reference resolution is stretched to the screen, blending the
//   width and height ratios by matchWidthOrHeight (0 width, 1 height) in log space, so a
//   phone in landscape and a 4K desktop show the same layout at their own sharpness.
// Canvases draw in order of sortOrder, then creation; inside one, sibling order is draw order.
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/InstanceList.h"

namespace hw {

enum class CanvasScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

class Canvas : public Component {
 public:
  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  glm::vec2 referenceResolution{1280.0f, 720.0f};
  float matchWidthOrHeight = 0.5f;
  // ScaleWithScreenSize: the whole reference resolution fits on any screen shape (the smaller
  // of the two ratios), so a layout made for landscape keeps its controls apart on a tall
  // phone or a 4:3 tablet; matchWidthOrHeight is then unused.
  bool expand = false;
  float scaleFactor = 1.0f;  // ConstantPixelSize only
  int sortOrder = 0;
  // A modal panel: while it is shown, action keys press nothing in the canvases drawn under
  // it (pointers already stop at its topmost element), so a key that opened a panel below
  // can close this one. A canvas with children blocks only while one of them is shown.
  bool blocksBelow = false;

  // Pixels per canvas unit for a screen of this size and DPI scale.
  float ScaleFor(glm::vec2 screenPixels, float dpiScale) const;
  // For the current Screen.
  float Scale() const;
  // The canvas in canvas units.
  glm::vec2 Size() const;

  void OnEnable() override;
  void OnDisable() override;
  ~Canvas() override;

  // Canvases that are enabled and active (an InstanceList: in it from OnEnable to OnDisable,
  // in no set order; the UI sorts by sortOrder, then by when each was enabled).
  static const std::vector<Canvas*>& All();

 private:
  static inline InstanceList<Canvas> all_;
  InstanceSlot slot_;
  uint64_t order_ = 0;
  friend class UISystem;
};

}  // namespace hw
