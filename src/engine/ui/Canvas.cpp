/*
 * Works out how many screen pixels one canvas unit takes and tracks the enabled canvases. Scale
 * passes the current Screen to ScaleFor, and Size divides the screen by the result. The scale is
 * computed on each call, so a resized screen counts at once.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Screen.h"
#include "engine/scene/Registry.h"

namespace hw {

HW_ENUM_NAMES(CanvasScaleMode, {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}});

HW_COMPONENT(Canvas) {
  t.Field("scaleMode", &Canvas::scaleMode)
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("expand", &Canvas::expand)
      .Field("scaleFactor", &Canvas::scaleFactor)
      .Field("sortOrder", &Canvas::sortOrder)
      .Field("blocksBelow", &Canvas::blocksBelow)
      .ExposeGetter("scale", [](const Canvas& c) { return c.Scale(); });
}

namespace {
uint64_t gOrder = 0;
}  // namespace

const std::vector<Canvas*>& Canvas::All() { return all_.Items(); }

void Canvas::OnEnable() {
  // Taken anew on each enable, so a canvas switched off and on again gets a later number.
  order_ = ++gOrder;
  all_.Add(this, slot_);
}

void Canvas::OnDisable() { all_.Remove(slot_); }

Canvas::~Canvas() = default;

float Canvas::ScaleFor(glm::vec2 screen, float dpi) const {
  float s;
  if (scaleMode == CanvasScaleMode::ConstantPixelSize || referenceResolution.x <= 0 || referenceResolution.y <= 0) {
    s = scaleFactor * std::max(dpi, 0.01f);
  } else {
    float lw = std::log2(std::max(screen.x, 1.0f) / referenceResolution.x);
    float lh = std::log2(std::max(screen.y, 1.0f) / referenceResolution.y);
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // For a 2560x720 screen and a 1280x720 reference, lw is 1 and lh is 0: expand gives 2^0 = 1, a
    // match of 0.5 gives 2^0.5, about 1.41.
    s = expand ? std::exp2(std::min(lw, lh)) : std::exp2(lw + (lh - lw) * m);
  }
  return std::max(s, 1e-4f);
}

float Canvas::Scale() const { return ScaleFor({float(Screen::width), float(Screen::height)}, Screen::dpiScale); }

glm::vec2 Canvas::Size() const { return glm::vec2(float(Screen::width), float(Screen::height)) / Scale(); }

}  // namespace hw
