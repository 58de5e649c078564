#pragma once
// A child to rescue. While it may move it follows its target (a spot behind the player) with
// its follow controller; switched off it stands where it is, its animation at rest and its
// body kinematic, so nothing pushes it. The story line and the elevator switch it.
#include "engine/scene/Component.h"

namespace hw {
class Animator;
class FollowController;
class Transform;
}  // namespace hw

class Child_AI_Controller : public hw::Component {
 public:
  hw::FollowController* followController = nullptr;  // taken before the first frame
  hw::Transform* target = nullptr;                    // what it follows while it may move
  float agentSpeed = 1.0f;                            // its walking speed
  hw::Animator* anim = nullptr;                       // taken before the first frame
  bool canMove = false;

  bool CanMove() const { return canMove; }
  // Switches the child on (it follows) or off (it stands still and cannot be pushed).
  void CanMove(bool value);

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
};
