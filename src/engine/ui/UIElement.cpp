/*
 * Finds an element's rectangle on demand and takes a destroyed element out of the UI system's
 * focus and held pointers.
 */
#include "engine/ui/UIElement.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace hw {

UIElement::~UIElement() {
  if (UISystem* ui = UISystem::Instance()) ui->Forget(this);
}

RectTransform* UIElement::Rect() const {
  // A miss is not remembered, so a RectTransform added later is still found.
  if (!rect_ && gameObject) rect_ = gameObject->GetComponent<RectTransform>();
  return rect_;
}

}  // namespace hw
