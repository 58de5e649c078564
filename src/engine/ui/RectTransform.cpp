/*
 * Converts between an element's local rectangle and screen pixels, using the mappings that the
 * last layout pass stored in it. Queries read those results, while SetScreenPosition goes the
 * other way and changes only anchoredPosition, so the queries do not reflect the move until the
 * next pass.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Registry.h"
#include "engine/ui/UISystem.h"

namespace hw {

HW_COMPONENT(RectTransform) {
  t.Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("ignoreSafeArea", &RectTransform::ignoreSafeArea)
      .Expose("culled", &RectTransform::culled)
      .ExposeGetter("screenCenter", [](const RectTransform& r) { return r.ScreenCenter(); })
      .ExposeGetter("rectSize", [](const RectTransform& r) { return r.RectSize(); });
}

Affine2D Affine2D::Inverse() const {
  float det = ax.x * ay.y - ay.x * ax.y;
  // A collapsed map, such as one with zero scale, has no inverse; the result sends every point to
  // (0, 0) instead of dividing by zero.
  if (std::abs(det) < 1e-12f) return {{0, 0}, {0, 0}, {0, 0}};
  float id = 1.0f / det;
  Affine2D r;
  r.ax = glm::vec2(ay.y, -ax.y) * id;
  r.ay = glm::vec2(-ay.x, ax.x) * id;
  r.o = -(r.ax * o.x + r.ay * o.y);
  return r;
}

glm::vec4 RectTransform::ScreenRect() const {
  glm::vec2 c[4] = {toScreen_.Apply(rectMin_), toScreen_.Apply(rectMin_ + glm::vec2(rectSize_.x, 0)),
                    toScreen_.Apply(rectMin_ + rectSize_), toScreen_.Apply(rectMin_ + glm::vec2(0, rectSize_.y))};
  glm::vec2 mn = c[0], mx = c[0];
  for (auto& p : c) {
    mn = glm::min(mn, p);
    mx = glm::max(mx, p);
  }
  return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
}

glm::vec2 RectTransform::ScreenCenter() const { return toScreen_.Apply(rectMin_ + rectSize_ * 0.5f); }

// Testing in local space follows a turned element's real outline, where ScreenRect's bounds would
// be too large; edges count as inside.
bool RectTransform::ContainsScreenPoint(glm::vec2 screen) const {
  glm::vec2 l = toScreen_.Inverse().Apply(screen);
  glm::vec2 d = l - rectMin_;
  return d.x >= 0 && d.y >= 0 && d.x <= rectSize_.x && d.y <= rectSize_.y;
}

void RectTransform::SetScreenPosition(glm::vec2 screen) {
  if (!LaidOut())
    if (UISystem* ui = UISystem::Instance()) ui->UpdateLayout();
  glm::vec2 local = parentToScreen_.Inverse().Apply(screen);
  // The point the pivot is measured from: in a parent starting at x -200 and 400 wide, anchors 0
  // and 1 with pivot 0.25 give -100.
  glm::vec2 ref = parentRectMin_ + (anchorMin + (anchorMax - anchorMin) * pivot) * parentRectSize_;
  anchoredPosition = local - ref;
}

}  // namespace hw
