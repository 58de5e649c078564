#pragma once
// The layout of a UI element inside its parent's rectangle.
//
// Canvas space is in canvas units (screen pixels divided by the canvas scale) with the origin
// at the bottom-left and y growing upwards, so anchors (0, 0) are the parent's bottom-left
// corner and (1, 1) its top-right; a positive Z rotation of the object's Transform turns the
// element counter-clockwise on screen. The Transform's local scale (x, y) and Z angle scale and
// turn the element about its pivot; the Transform's local position is not used by UI elements.
//
// Screen rectangles and points handed out (ScreenRect, hit tests, SetScreenPosition) are in
// pixels with a top-left origin, like touches, the mouse and Draw2D.
#include <glm/glm.hpp>

#include "engine/scene/Component.h"

namespace hw {

class Canvas;

// A 2D affine map: p' = o + ax * p.x + ay * p.y.
struct Affine2D {
  glm::vec2 ax{1, 0}, ay{0, 1}, o{0, 0};
  glm::vec2 Apply(glm::vec2 p) const { return o + ax * p.x + ay * p.y; }
  Affine2D operator*(const Affine2D& b) const {  // this after b
    return {ax * b.ax.x + ay * b.ax.y, ax * b.ay.x + ay * b.ay.y, Apply(b.o)};
  }
  Affine2D Inverse() const;
};

class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 sizeDelta{100.0f, 100.0f};      // size beyond the anchors' span, canvas units
  glm::vec2 anchoredPosition{0.0f, 0.0f};   // pivot from the anchors' reference point

  void SetAnchors(glm::vec2 min, glm::vec2 max) { anchorMin = min; anchorMax = max; }
  // Stretches over the whole parent.
  void Stretch() { anchorMin = {0, 0}; anchorMax = {1, 1}; sizeDelta = {0, 0}; anchoredPosition = {0, 0}; }

  // Results of the last layout pass (the UI system runs one each frame and before pointer
  // events): the rectangle in local units around the pivot, and local-to-screen mapping.
  glm::vec2 RectMin() const { return rectMin_; }
  glm::vec2 RectSize() const { return rectSize_; }
  const Affine2D& LocalToScreen() const { return toScreen_; }
  // Axis-aligned bounds on screen: x, y (top-left), width, height, pixels.
  glm::vec4 ScreenRect() const;
  glm::vec2 ScreenCenter() const;
  bool ContainsScreenPoint(glm::vec2 screen) const;
  // Moves the element (through anchoredPosition) so its pivot lands on a screen pixel.
  void SetScreenPosition(glm::vec2 screen);
  Canvas* GetCanvas() const { return canvas_; }
  bool LaidOut() const { return laidOutFrame_ != 0; }

  // Set by world-marker placement: a point behind the camera hides the element without
  // touching its active flag (game code owns that).
  bool culled = false;
  // On a canvas's own child: lay out against the whole screen, not the safe area (backdrops,
  // black-outs, vignettes that must reach the edges under a notch).
  bool ignoreSafeArea = false;

 private:
  friend class UISystem;
  glm::vec2 rectMin_{0.0f};
  glm::vec2 rectSize_{0.0f};
  Affine2D toScreen_;
  Affine2D parentToScreen_;   // the parent's local space to screen
  glm::vec2 parentRectMin_{0.0f};
  glm::vec2 parentRectSize_{0.0f};
  Canvas* canvas_ = nullptr;
  uint64_t laidOutFrame_ = 0;
  // Inside a scrolling list: drawn and hit only within clip_ (pixels: x0, y0, x1, y1).
  bool clipped_ = false;
  glm::vec4 clip_{0.0f};
};

}  // namespace hw
