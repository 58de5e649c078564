/*
 * Lays children out by walking a cursor along the stacking axis, rewriting anchors, pivot and
 * anchoredPosition on the way, and keeps the cursor's final value plus the end padding as the
 * content length.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/ui/RectTransform.h"

namespace hw {

HW_ENUM_NAMES(LayoutDirection, {{"Vertical", 0}, {"Horizontal", 1}});

HW_COMPONENT(LayoutGroup) {
  t.Field("direction", &LayoutGroup::direction)
      .Field("spacing", &LayoutGroup::spacing)
      .Field("padding", &LayoutGroup::padding)
      .Field("stretchAcross", &LayoutGroup::stretchAcross)
      .ExposeGetter("contentLength", [](const LayoutGroup& g) { return g.ContentLength(); });
}

void LayoutGroup::Arrange() {
  float left = padding.x, right = padding.y, top = padding.z, bottom = padding.w;
  bool vertical = direction == LayoutDirection::Vertical;
  float cursor = vertical ? top : left;
  bool first = true;
  for (Transform* child : transform->Children()) {
    if (!child->gameObject->ActiveSelf()) continue;
    RectTransform* rt = child->gameObject->GetComponent<RectTransform>();
    if (!rt || !rt->Enabled()) continue;
    if (!first) cursor += spacing;
    first = false;
    rt->pivot = {0.0f, 1.0f};  // top-left corner of each child
    if (vertical) {
      if (stretchAcross) {
        rt->anchorMin = {0.0f, 1.0f};
        rt->anchorMax = {1.0f, 1.0f};
        // Width is the anchors' span plus sizeDelta, so the negative value insets the child by
        // both paddings.
        rt->sizeDelta.x = -(left + right);
      } else {
        rt->anchorMin = rt->anchorMax = {0.0f, 1.0f};
      }
      // y grows upwards, so moving down is negative. With top and bottom 10, spacing 5 and heights
      // 30 and 20, the children sit at -10 and -45 and the length becomes 75.
      rt->anchoredPosition = {left, -cursor};
      // The anchors coincide along this axis, so sizeDelta is the full height; scale counts
      // because the child scales about its top edge.
      cursor += rt->sizeDelta.y * child->LocalScale().y;
    } else {
      if (stretchAcross) {
        rt->anchorMin = {0.0f, 0.0f};
        rt->anchorMax = {0.0f, 1.0f};
        rt->sizeDelta.y = -(top + bottom);
        rt->anchoredPosition = {cursor, -top};
      } else {
        rt->anchorMin = rt->anchorMax = {0.0f, 1.0f};
        rt->anchoredPosition = {cursor, -top};
      }
      cursor += rt->sizeDelta.x * child->LocalScale().x;
    }
  }
  contentLength_ = cursor + (vertical ? bottom : right);
}

}  // namespace hw
