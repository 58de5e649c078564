#pragma once
// A place items must not be lost in (the pit under the lift): an item that falls in, or out,
// is put back in front of the player, at rest.
#include "engine/scene/Component.h"

class ItemsTrap : public hw::Component {
 public:
  // Items handed back so far (scripted play counts them).
  int returned = 0;

  void OnCreate() override;
  void OnTriggerEnter(hw::Collider* other) override;
  void OnTriggerExit(hw::Collider* other) override;

 private:
  void Return(hw::Collider* other);
  uint32_t itemTag_ = 0;
};
