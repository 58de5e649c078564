#pragma once
// The fenced danger zone where the guards live. Its box is what "inside the zone" means for
// every enemy: the neighbour hears and chases by day only inside its world bounds.
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "engine/tasks/Event.h"

namespace hw {
class BoxCollider;
}
class InventoryItem;

class DangerousZoneController : public hw::Component {
 public:
  // The zone's own box; set before the first frame, cleared when its scene unloads.
  static inline hw::Static<hw::BoxCollider*> boxCollider{nullptr};
  // An item enters, leaves the zone (the guards keep the steaks lying in it).
  static inline hw::Event<InventoryItem*> ObjEnterToZone;
  static inline hw::Event<InventoryItem*> ObjExitFromZone;

  // Whether a point lies inside the axis-aligned world bounds of the zone's box; false
  // without a zone.
  static bool Contains(const glm::vec3& point);

  void OnCreate() override;
  void OnStart() override;
  void OnTriggerEnter(hw::Collider* other) override;
  void OnTriggerExit(hw::Collider* other) override;

 private:
  // The item of a collider tagged "InventoryItem", else null.
  InventoryItem* ItemOf(hw::Collider* other) const;
  uint32_t itemTag_ = 0;
};
