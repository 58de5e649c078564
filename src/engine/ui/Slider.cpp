/*
 * Turns pointer positions along a track into a value in a range and shows that value by moving
 * anchors. A press records its pointer in holder_, which then owns the slider until its release or
 * a disable. Positions go from screen to a 0..1 fraction and on to SetValue, which clamps, redraws
 * and tells the listeners when the value changes.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace hw {

HW_COMPONENT(Slider) {
  t.Field("interactable", &Slider::interactable)
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("value", &Slider::value)
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Field("targetGraphic", &Slider::targetGraphic)
      .Field("normalColor", &Slider::normalColor)
      .Field("pressedColor", &Slider::pressedColor)
      .Field("disabledColor", &Slider::disabledColor)
      .Field("onValueChangedCalls", &Slider::onValueChangedCalls)
      .Method("SetValue", &Slider::SetValue);  // as a drag would: the listeners hear it
}

float Slider::Clamp(float v) const {
  // The ends may be given in reverse, and std::clamp needs them sorted: 10 to 0 clamps to 0..10,
  // while the left edge still stands for 10.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

// Raises nothing and does not redraw; the UI system's next layout moves the fill and handle.
void Slider::SetValueWithoutNotify(float v) { value = Clamp(v); }

void Slider::SetValue(float v) {
  float nv = Clamp(v);
  // With wholeNumbers, drag moves that round to the same number stop here, so listeners do not
  // hear repeats.
  if (nv == value) return;
  value = nv;
  // Value and visuals are updated first, so a listener that reads the slider sees the new state.
  UpdateVisual();
  onValueChanged.Raise(value);
  InvokeAll(onValueChangedCalls);
}

float Slider::NormalizedValue() const {
  // Equal ends would divide by zero below.
  if (maxValue == minValue) return 0.0f;
  return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

// From 10 to 20, t 0.25 gives 12.5, which wholeNumbers rounds to 13.
void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f)); }

float Slider::ScreenToNormalized(glm::vec2 screen) const {
  // The track is the handle's parent (its slide area), else the fill's parent, else itself.
  const RectTransform* track = Rect();
  auto parentRect = [](const RectTransform* r) -> const RectTransform* {
    if (!r || !r->transform->Parent()) return nullptr;
    return r->transform->Parent()->gameObject->GetComponent<RectTransform>();
  };
  if (const RectTransform* p = parentRect(handleRect)) track = p;
  else if (const RectTransform* q = parentRect(fillRect)) track = q;
  // With no track width there is no position to read; the current fraction leaves the value where
  // it is.
  if (!track || track->RectSize().x <= 0) return NormalizedValue();
  // Going back to local units allows for the track's scale and rotation: with RectMin().x at -50
  // and a width of 200, local x 0 gives 0.25.
  glm::vec2 local = track->LocalToScreen().Inverse().Apply(screen);
  return std::clamp((local.x - track->RectMin().x) / track->RectSize().x, 0.0f, 1.0f);
}

bool Slider::PointerDown(int64_t pointerId, glm::vec2 screen) {
  // One pointer at a time: a second finger is refused while the first holds the slider.
  if (!interactable || !IsActiveAndEnabled() || holder_ != kNone) return false;
  holder_ = pointerId;
  SetNormalizedValue(ScreenToNormalized(screen));
  // SetValue redraws only on a change, but a press at the current value must still show the
  // pressed colour.
  UpdateVisual();
  return true;
}

void Slider::PointerMove(int64_t pointerId, glm::vec2 screen) {
  if (holder_ != pointerId || !interactable) return;
  SetNormalizedValue(ScreenToNormalized(screen));
}

void Slider::PointerUp(int64_t pointerId) {
  if (holder_ != pointerId) return;
  holder_ = kNone;
  UpdateVisual();
}

const std::vector<Slider*>& Slider::All() { return all_.Items(); }

void Slider::OnEnable() {
  all_.Add(this, slot_);
  // Brings an authored value into range without telling the listeners.
  value = Clamp(value);
  UpdateVisual();
}

void Slider::OnDisable() {
  all_.Remove(slot_);
  holder_ = kNone;
}

Slider::~Slider() = default;

Graphic* Slider::Target() const {
  if (targetGraphic) return targetGraphic;
  return handleRect ? handleRect->gameObject->GetComponent<Graphic>() : nullptr;
}

void Slider::UpdateVisual() {
  float t = NormalizedValue();
  if (fillRect) {
    fillRect->anchorMin = {0.0f, 0.0f};
    fillRect->anchorMax = {t, 1.0f};
  }
  if (handleRect) {
    handleRect->anchorMin = {t, 0.0f};
    handleRect->anchorMax = {t, 1.0f};
  }
  if (Graphic* g = Target())
    g->tint_ = !interactable ? disabledColor : IsDragging() ? pressedColor : normalColor;
}

}  // namespace hw
