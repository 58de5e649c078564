#pragma once
// Turns the menu's camera pivot slowly about its own up axis, so the town drifts past behind
// the menu. It stands in until the main menu's script, which turns "Camerapivot" itself, is
// on the menu: the two must not both be on the scene.
#include "engine/scene/Component.h"

class MenuBackdropPivot : public hw::Component {
 public:
  float rotSpeed = 1.0f;  // degrees per second of scaled time

  void OnUpdate() override;
};
