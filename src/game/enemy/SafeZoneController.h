#pragma once
// The safe nook: while the player stands in this trigger, neither the neighbour nor the guards
// notice them (no hearing, no chase).
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"

class SafeZoneController : public hw::Component {
 public:
  static inline hw::Static<bool> onSafeZone{"SafeZoneController.onSafeZone", false};

  void OnTriggerEnter(hw::Collider* other) override;
  void OnTriggerExit(hw::Collider* other) override;
};
