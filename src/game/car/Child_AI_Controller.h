#pragma once
// A child to rescue. So far only whether it may move: the story line holds every child
// inactive until the rescue, and the cage door lets them go. Following the player comes later.
#include "engine/scene/Component.h"

class Child_AI_Controller : public hw::Component {
 public:
  bool canMove = false;

  bool CanMove() const { return canMove; }
  void CanMove(bool value) { canMove = value; }
};
