/*
 * Bounds a list's scroll offset and keeps the list registered while it is enabled; the UI system's
 * layout supplies the limit and its pointer handling the drag state.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>

#include "engine/scene/Registry.h"

namespace hw {

HW_COMPONENT(ScrollRect) {
  t.Field("offset", &ScrollRect::offset)
      .Field("wheelStep", &ScrollRect::wheelStep)
      .Field("dragThreshold", &ScrollRect::dragThreshold)
      .ExposeGetter("maxOffset", [](const ScrollRect& s) { return s.MaxOffset(); })
      .ExposeGetter("dragging", [](const ScrollRect& s) { return s.IsDragging(); })
      .Method("ScrollBy", &ScrollRect::ScrollBy);
}

// Until a layout has stored maxOffset_ it is 0, so a call made before that lands on 0.
void ScrollRect::SetOffset(float canvasUnits) { offset = std::clamp(canvasUnits, 0.0f, std::max(0.0f, maxOffset_)); }

void ScrollRect::OnEnable() { all_.Add(this, slot_); }

void ScrollRect::OnDisable() {
  all_.Remove(slot_);
  // A list disabled in mid-drag must not come back still dragging.
  candidate_ = kNone;
  dragPointer_ = kNone;
}

ScrollRect::~ScrollRect() = default;

const std::vector<ScrollRect*>& ScrollRect::All() { return all_.Items(); }

}  // namespace hw
