#pragma once
// A pick-up item lying in the scene: owns the item's record and fills in its scene links on
// creation. The inventory and the hands only refer to the record.
#include "engine/scene/Component.h"
#include "game/inventory/InventoryItem.h"

class EditorInventoryItem : public hw::Component {
 public:
  InventoryItem inventoryItem;
  float massCoef = 3.0f;  // factor of the impact noise

  // Fills the record's links (transform, rigid body, weapon) and its name from the object.
  void ValidateItem();

  void OnCreate() override;
};
