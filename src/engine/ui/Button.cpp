/*
 * Keeps the id of the pointer holding the button in one field and derives the tint, the picture
 * and the events from it. Press claims that field; Release or OnDisable gives it back before
 * raising the release events, so a handler that calls back in finds the button already free. Of
 * these paths, only Release can go on to a click.
 */
#include "engine/ui/Button.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

namespace hw {

HW_COMPONENT(Button) {
  t.Field("interactable", &Button::interactable)
      .Field("targetGraphic", &Button::targetGraphic)
      .Field("normalColor", &Button::normalColor)
      .Field("pressedColor", &Button::pressedColor)
      .Field("disabledColor", &Button::disabledColor)
      .Field("pressedSprite", &Button::pressedSprite)
      .Field("disabledSprite", &Button::disabledSprite)
      .Field("keyAction", &Button::keyAction)
      .Field("onClickCalls", &Button::onClickCalls)
      .Field("onPointerDownCalls", &Button::onPointerDownCalls)
      .Field("onPointerUpCalls", &Button::onPointerUpCalls)
      .ExposeGetter("pressed", [](const Button& b) { return b.IsPressed(); })
      .Method("Tap", &Button::TapNow)
      .Method("Press", &Button::PressNow)
      .Method("Release", &Button::ReleaseNow);
}

const std::vector<Button*>& Button::All() { return all_.Items(); }

void Button::OnEnable() { all_.Add(this, slot_); }

void Button::OnDisable() {
  all_.Remove(slot_);
  // A hidden button lets go of its pointer, so the press still gets its release.
  if (IsPressed()) {
    holder_ = kNoPointer;
    onPointerUp.Raise();
    InvokeAll(onPointerUpCalls);
  }
  UpdateVisual();
}

Button::~Button() = default;

Graphic* Button::Target() const {
  if (targetGraphic) return targetGraphic;
  return gameObject ? gameObject->GetComponent<Graphic>() : nullptr;
}

bool Button::Press(int64_t pointerId) {
  if (!interactable || !IsActiveAndEnabled() || IsPressed()) return false;
  holder_ = pointerId;
  UpdateVisual();
  onPointerDown.Raise();
  InvokeAll(onPointerDownCalls);
  return true;
}

void Button::Release(int64_t pointerId, bool over) {
  // The ids must match, so a second finger lifting off a held button changes nothing; the second
  // test keeps kNoPointer from matching an idle button.
  if (holder_ != pointerId || holder_ == kNoPointer) return;
  holder_ = kNoPointer;
  UpdateVisual();
  onPointerUp.Raise();
  InvokeAll(onPointerUpCalls);
  // Handlers of the release may have switched the button off or hidden it.
  if (over && interactable && IsActiveAndEnabled()) {
    onClick.Raise();
    InvokeAll(onClickCalls);
  }
}

bool Button::Tap() {
  // True means the press was taken, not that a click fired: if a down handler leads to OnDisable,
  // the release has already happened and the call below returns at once.
  if (!Press(kCodePointer)) return false;
  Release(kCodePointer, true);
  return true;
}

void Button::UpdateVisual() {
  Graphic* g = Target();
  if (!g) return;
  // Stays null in the normal state, which clears the picture left by an earlier state.
  Sprite* swap = nullptr;
  if (!interactable) {
    g->tint_ = disabledColor;
    swap = disabledSprite;
  } else if (IsPressed()) {
    g->tint_ = pressedColor;
    swap = pressedSprite;
  } else {
    g->tint_ = normalColor;
  }
  g->overrideSprite_ = swap;
}

}  // namespace hw
