#pragma once
// The player's inventory: the slots, the bag and the hands. At most one item is in the hands.
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"

namespace hw {
class Transform;
}
class InventoryItem;

class M_Inventory : public hw::Component {
 public:
  static inline hw::Static<M_Inventory*> Instance{nullptr};
  // The object of the item in hand, and the item, or none.
  static inline hw::Static<hw::GameObject*> objInHands{"M_Inventory.objInHands", nullptr};
  static inline hw::Static<InventoryItem*> currentInvItem{nullptr};

  hw::Transform* inventoryBag = nullptr;      // the player's child "InventoryBag"
  hw::Transform* inventoryObjects = nullptr;  // "InventoryObjects", items lying in the world
  hw::Transform* rightHand = nullptr;         // the player's "hand_r"
  hw::Transform* leftHand = nullptr;          // the player's "hand_l"
  hw::Transform* twoHands = nullptr;          // the player's two-hands item place

  // Picks an item up. For now every item goes straight into the hands; the slots come later.
  void AddToInventory(InventoryItem* item, bool fromLoad);
  // The item into the hands: kinematic, active, under its hand place.
  void TakeInHand(InventoryItem* item);
  // The item in hand put away into the bag.
  void BackItemToInventory(InventoryItem* item);

  void OnCreate() override;
  void OnStart() override;

 private:
  // The hand place for an item: the two-hands place, else the right hand, else the player's
  // right-hand item place, else the camera.
  hw::Transform* HandPlaceFor(const InventoryItem& item) const;
  // The item in hand rides on the player's layer, so the player's own rays see past it.
  static void SetLayer(hw::Transform* t, int layer);

  int heldItemLayer_ = 0;  // the layer the item in hand had in the world
};
