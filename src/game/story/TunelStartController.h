#pragma once
// A tunnel mouth: the player walking in standing crouches, since a standing player does not
// fit under the roof. A crouching player is left as they are.
#include "engine/scene/Component.h"

class TunelStartController : public hw::Component {
 public:
  void OnTriggerEnter(hw::Collider* other) override;
};
