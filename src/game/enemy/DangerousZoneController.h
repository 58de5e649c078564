#pragma once
// The fenced danger zone where the guards live. Its box is what "inside the zone" means for
// every enemy: the neighbour hears and chases by day only inside its world bounds.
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

  void OnStart() override;
};
