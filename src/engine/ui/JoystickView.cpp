/*
 * Each late update copies the state of the input system's virtual stick onto two rectangles,
 * either of which may be null.
 */
#include "engine/ui/JoystickView.h"

#include "engine/input/Input.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace hw {

HW_COMPONENT(JoystickView) {
  t.Field("base", &JoystickView::base).Field("knob", &JoystickView::knob).Field("alwaysShown", &JoystickView::alwaysShown);
}

void JoystickView::OnLateUpdate() {
  const VirtualStickView& v = Input::VirtualStick();
  bool show = v.active || alwaysShown;
  for (RectTransform* rt : {base, knob}) {
    if (!rt) continue;
    rt->culled = !show;
  }
  if (!v.active) return;
  // Resizing and the extra layout pass run only when centre or radius has changed; the cached pair
  // starts at values no real stick has, which forces the first placement. The division turns
  // pixels into canvas units: radius 90 at scale 1.5 gives a size of 120.
  if (base && (v.centre != placedCentre_ || v.radius != placedRadius_)) {
    float scale = base->GetCanvas() ? base->GetCanvas()->Scale() : 1.0f;
    base->sizeDelta = glm::vec2(2.0f * v.radius / scale);
    base->SetScreenPosition(v.centre);
    placedCentre_ = v.centre;
    placedRadius_ = v.radius;
    // The knob may sit inside the base: place it against the base's new rectangle.
    if (UISystem* ui = UISystem::Instance()) ui->UpdateLayout();
  }
  if (knob) knob->SetScreenPosition(v.knob);
}

}  // namespace hw
