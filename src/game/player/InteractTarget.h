#pragma once
// A device the HUD's presses go to (Interactable.h), with the script it is: a device hears
// presses only while its script is enabled and its object active, as a subscriber would.
#include "engine/scene/Component.h"
#include "game/player/Interactable.h"

struct InteractTarget {
  Interactable* device = nullptr;
  hw::Component* script = nullptr;
  // The device while its script is enabled and its object active; else none.
  Interactable* Live() const { return device && script && script->IsActiveAndEnabled() ? device : nullptr; }
  bool operator==(const InteractTarget&) const = default;
};
