#pragma once
// The player's inventory: a row of HUD slots (single items or stacks of one name), the bag
// the stored items wait in (inactive), and the hands (at most one item, active and
// kinematic). Carry-only items never enter a slot: picking one up puts it in the hands.
// Every change but taking in hand and putting away is saved, at once or 3 s later.
#include <vector>

#include "engine/input/Bindings.h"
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "engine/tasks/Task.h"
#include "game/story/SaveData.h"

namespace hw {
class Transform;
}
class EditorInventoryItem;
class InventoryItem;
class InventorySlot;

class M_Inventory : public hw::Component {
 public:
  static inline hw::Static<M_Inventory*> Instance{nullptr};
  // The object of the item in hand, and the item, or none.
  static inline hw::Static<hw::GameObject*> objInHands{"M_Inventory.objInHands", nullptr};
  static inline hw::Static<InventoryItem*> currentInvItem{nullptr};

  std::vector<InventorySlot*> inventorySlots;  // in slot order
  hw::Transform* inventoryBag = nullptr;       // the player's child "InventoryBag"
  hw::Transform* inventoryObjects = nullptr;   // "InventoryObjects", items lying in the world
  hw::Transform* rightHand = nullptr;          // the player's right hand bone
  hw::Transform* leftHand = nullptr;           // the player's left hand bone
  hw::Transform* twoHands = nullptr;           // the player's two-hands item place

  // Stores an item in a slot, or takes a carry-only one in hand; saves unless fromLoad.
  void AddToInventory(InventoryItem* item, bool fromLoad);
  // The item into the hands: kinematic, active, under its hand place.
  void TakeInHand(InventoryItem* item);
  // The item in hand put away into the bag (it stays in its slot).
  void BackItemToInventory(InventoryItem* item);
  // The item leaves the inventory: dropped or thrown from the hands into the world, or
  // parented to newParent (a dart loaded into a gun, a battery into a flashlight).
  void DeleteItemFromInventory(InventoryItem* item, hw::Transform* newParent, bool fromHands);
  void ItemToBag(InventoryItem* item);
  void ItemFromBag(InventoryItem* item, hw::Transform* newParent, bool fromHands);
  static void CorrectLocalPosition(const InventoryItem& item, hw::Transform* right, hw::Transform* left,
                                   hw::Transform* two);
  // The first empty slot in slot order, or -1.
  int FirstEmptySlot() const;

  // The items into the save record, then the file; nothing while saving is suspended.
  void SaveInventory();
  void DelayedSaveInventory(float delayTime);
  std::vector<InventoryItemToSave> InvItemsSerializator(const std::vector<InventoryItem*>& items) const;
  // The scene's items matching the records, in record order; unknown IDs are skipped.
  std::vector<InventoryItem*> InvDeserializator(const hw::nrbf::List<InventoryItemToSave>& records, bool reload);
  // The save file's items back in their slots, inserted in their holders, or in the world.
  void LoadInventory();
  void ChargeBatteriesAndTranquilizersInInventory();

  void UseCurrentUsableItem();
  void Reload();
  void UseCurrentItemWithIUsedObj();
  // The next (+1) or previous (-1) stored item after the one in hand, in slot order, taken
  // in hand (the mouse wheel and the pad's shoulder-free d-pad).
  void SelectNextSlot(int direction);

  const std::vector<EditorInventoryItem*>& SceneInventoryObjects() const { return sceneInventoryObjects; }
  const std::vector<InventoryItem*>& SceneNonInventoryObjects() const { return sceneNonInventoryObjects; }

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  std::vector<EditorInventoryItem*> sceneInventoryObjects;
  std::vector<InventoryItem*> sceneNonInventoryObjects;

  bool StoreInSlot(InventoryItem* item, int slot);
  void ShowInventoryFull(bool hideShowing);
  void StoryTriggers(InventoryItem* item);
  void StoreFoundCode(InventoryItem* item);
  // The hand place for an item: the two-hands place, else the right hand, else the player's
  // right-hand item place, else the camera.
  hw::Transform* HandPlaceFor(const InventoryItem& item) const;
  void ButtonsAfterHands();
  // The item in hand rides on the player's layer, so the player's own rays see past it.
  static void SetLayer(hw::Transform* t, int layer);
  void RestoreLayer(InventoryItem* item);
  void PutIntoWeapon(InventoryItem* dart, InventoryItem* weaponItem);
  hw::Task LoadInventoryCor();
  hw::Task DelayedSaveCor(float delayTime);

  int heldItemLayer_ = 0;  // the layer the item in hand had in the world
  hw::TaskHandle delayedSave_;
  hw::ActionId slotNext_, slotPrev_;  // resolved once
};
