#pragma once
// Copies of an authored UI element: a template (a list entry, an on-screen marker) laid out
// once in a scene and repeated at run time. The copy gets the template's rectangle, pictures,
// texts and buttons, down through its children, under the parent given; no other component
// is copied (the caller adds the scripts it wants), and button events start unbound.
#include "engine/scene/GameObject.h"

namespace hw {

// A copy of source (named as it is, active as it is) as the last child of parent.
GameObject* CopyUIElement(const GameObject& source, Transform* parent);

}  // namespace hw
