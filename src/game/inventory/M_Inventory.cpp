/*
 * Turns picked-up items into slot contents or a held object, and keeps slots, bag, hands, HUD
 * buttons and quests in step with each other. A pick-up enters through AddToInventory, which
 * either stores the item by StoreInSlot and ItemToBag or puts it in the hands. TakeInHand sets
 * currentInvItem and objInHands; BackItemToInventory and DeleteItemFromInventory clear them when
 * that item leaves the hand. An item's slotIndex ties it to its slot, and -1 marks it as not
 * stored. OnStart must list the scene's items before loading or saving, since both work from those
 * lists.
 */
#include "game/inventory/M_Inventory.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Text.h"
#include "game/car/CarAIController.h"
#include "game/inventory/EditorInventoryItem.h"
#include "game/inventory/Flashlight.h"
#include "game/inventory/I_ItemController.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/InventorySlot.h"
#include "game/inventory/Weapon.h"
#include "game/player/IKController.h"
#include "game/player/M_FPSController.h"
#include "game/player/M_UIElementsController.h"
#include "game/player/PlayerRaycaster.h"
#include "game/story/SaveDisableZoneHelper.h"
#include "game/story/NewsPaperQuestHelper.h"
#include "game/story/StoryLineHelper.h"
#include "game/text/PopUpMassages.h"

// The firstEmptySlot entry has no field behind it: each read runs FirstEmptySlot again.
HW_COMPONENT(M_Inventory) {
  t.Field("inventoryBag", &M_Inventory::inventoryBag)
      .Field("inventoryObjects", &M_Inventory::inventoryObjects)
      .Field("rightHand", &M_Inventory::rightHand)
      .Field("leftHand", &M_Inventory::leftHand)
      .Field("twoHands", &M_Inventory::twoHands)
      .Field("inventorySlots", &M_Inventory::inventorySlots)
      .ExposeGetter("firstEmptySlot", [](const M_Inventory& m) { return m.FirstEmptySlot(); })
      .Method("SaveInventory", &M_Inventory::SaveInventory);
}

namespace {
// The rig names its hand bones "RightHand" and "LeftHand"; older rigs say "hand_r", "hand_l".
hw::Transform* FindBone(hw::Transform* body, std::string_view name, std::string_view rigName) {
  // The first name wins if the body has both bones; null comes back only when neither exists.
  if (hw::Transform* t = body->FindDeep(name)) return t;
  return body->FindDeep(rigName);
}

// Slot order: by name, then (stable) by the name's length, so "Slot2" comes before "Slot10".
void SortSlots(std::vector<InventorySlot*>& slots) {
  // For "Slot10" and "Slot2" this pass gives "Slot10", "Slot2", and the pass by length then turns
  // them round. Names of equal length keep the order made here, so the second sort has to be
  // stable.
  std::stable_sort(slots.begin(), slots.end(),
                   [](const InventorySlot* a, const InventorySlot* b) { return a->gameObject->name < b->gameObject->name; });
  std::stable_sort(slots.begin(), slots.end(), [](const InventorySlot* a, const InventorySlot* b) {
    return a->gameObject->name.size() < b->gameObject->name.size();
  });
}

// Matched by exact name: only these two have their text kept as a found code.
bool IsNote(const InventoryItem& item) { return item.name == "OldPaper" || item.name == "CodeNote"; }
}  // namespace

void M_Inventory::OnCreate() {
  // When the claim fails, the instance already in place keeps its hand callbacks, as nothing below
  // runs.
  if (!hw::ClaimInstance(Instance, this)) return;
  // The slots are authored in the HUD's row; without a list, the slots among our own
  // descendants.
  if (inventorySlots.empty()) gameObject->GetComponentsInChildren(inventorySlots, true);
  // Sorting and the later slot loops dereference every entry without a check, so nulls must go
  // first.
  std::erase(inventorySlots, nullptr);
  SortSlots(inventorySlots);
  // The hands follow the item in hand.
  IKController::hasObjInHands = [] { return currentInvItem.Get() != nullptr; };
  // Must yield false with empty hands, hence the test before the item is read.
  IKController::currentItemIsTwoHands = [] { return currentInvItem.Get() && currentInvItem.Get()->twoHandsObj; };
  slotNext_ = hw::Input::Action("SlotNext");
  slotPrev_ = hw::Input::Action("SlotPrev");
}

void M_Inventory::OnStart() {
  if (!inventoryObjects)
    if (hw::GameObject* g = hw::GameObject::Find("InventoryObjects")) inventoryObjects = g->transform;
  // Both lists are rebuilt here and stay fixed afterwards. The second holds pointers into the
  // EditorInventoryItem components, so they are valid only while those components live.
  sceneInventoryObjects.clear();
  sceneNonInventoryObjects.clear();
  for (EditorInventoryItem* e : hw::GameObject::FindObjectsOfType<EditorInventoryItem>(false)) {
    if (e->inventoryItem.inventoryObject)
      sceneInventoryObjects.push_back(e);
    else
      sceneNonInventoryObjects.push_back(&e->inventoryItem);
  }
  // References already set are kept; only the null ones are looked up on the player.
  if (M_FPSController* player = M_FPSController::Instance) {
    hw::Transform* body = player->transform;
    if (!inventoryBag) inventoryBag = body->Find("InventoryBag");
    if (!rightHand) rightHand = FindBone(body, "hand_r", "RightHand");
    if (!leftHand) leftHand = FindBone(body, "hand_l", "LeftHand");
    if (!twoHands) twoHands = player->twoHandsItemPlace;
  }
  // Started last because LoadInventory matches save records against the two lists filled above.
  StartTask(LoadInventoryCor(), "LoadInventoryCor");
}

void M_Inventory::OnUpdate() {
  // If both actions go down in one frame, both steps are taken, next first.
  if (hw::Input::GetButtonDown(slotNext_)) SelectNextSlot(1);
  if (hw::Input::GetButtonDown(slotPrev_)) SelectNextSlot(-1);
}

hw::Task M_Inventory::LoadInventoryCor() {
  co_await hw::NextFrame();
  LoadInventory();
}

// Returns an index into the sorted list, not the number in a slot's name.
int M_Inventory::FirstEmptySlot() const {
  for (size_t i = 0; i < inventorySlots.size(); ++i)
    if (inventorySlots[i]->isEmpty) return int(i);
  return -1;
}

// ---- storing -------------------------------------------------------------------------------

bool M_Inventory::StoreInSlot(InventoryItem* item, int slot) {
  // Callers pass the result of FirstEmptySlot straight in, so a full inventory arrives here as -1.
  // On false the item has not been touched.
  if (slot < 0 || slot >= int(inventorySlots.size())) return false;
  inventorySlots[size_t(slot)]->SetValues(item);
  // AddToInventory reads this index to refuse an item stored already, and DeleteItemFromInventory
  // uses it to find the slot to empty.
  item->slotIndex = slot;
  ItemToBag(item);
  return true;
}

// With hideShowing, whatever pop-up is up is hidden first, even if "InventoryIsFull" itself was
// not found.
void M_Inventory::ShowInventoryFull(bool hideShowing) {
  PopUp* full = PopUpMassages::Find("InventoryIsFull");
  if (full) full->SetNumbersOfDisplay(0);
  M_UIElementsController* hud = M_UIElementsController::Instance;
  if (!hud) return;
  if (hideShowing) hud->HidePopUpFast();
  if (full) hud->ShowPopUp(full, 3.0f);
}

// Takes one of three routes: carry-only items go to the hands, collectables join a stack or open a
// new one, and the rest need an empty slot of their own. The early returns leave without saving.
void M_Inventory::AddToInventory(InventoryItem* item, bool fromLoad) {
  if (!item || !item->itemTransform) return;
  if (!item->inventoryObject) {
    // Taking the same item again would repeat the hand change and the story steps.
    if (item == currentInvItem) return;
    // With a player present the change goes through the player, which must be told whether there
    // is something in the hands to replace. Without one the item is placed directly.
    if (M_FPSController* player = M_FPSController::Instance) {
      if (currentInvItem)
        player->ReplaceItemInHands(item);
      else
        player->TakeInHandItem(item);
    } else {
      TakeInHand(item);
    }
    if (StoryLineHelper* story = StoryLineHelper::Instance; story && story->IsInActiveQuests("MissingInfo"))
      if (NewsPaperQuestHelper* papers = NewsPaperQuestHelper::Instance) papers->AddFindedNewspaper(item);
    StoryTriggers(item);
    // StoreFoundCode writes the text under the item's ID, and the key's presence is what marks the
    // note as read.
    if (IsNote(*item)) {
      // A note read before stores nothing again and saves nothing.
      if (hw::Settings::HasKey(item->ID)) return;
      StoreFoundCode(item);
    }
  } else if (item->slotIndex >= 0 && item->slotIndex < int(inventorySlots.size())) {
    return;  // already stored
  } else if (item->collectable) {
    // Looks for the first stack of the same name with room. With a stackLimit of 3, a stack of 2
    // takes the item and becomes 3; the next one finds no room there and goes to the first empty
    // slot.
    int target = -1;
    for (size_t i = 0; i < inventorySlots.size() && target < 0; ++i) {
      const InventorySlot* s = inventorySlots[i];
      // A stack holds one name, so its front item speaks for all. The empty test has to come first
      // because front() on an empty vector is undefined.
      if (!s->collectableObjects.empty() && s->collectableObjects.front()->name == item->name &&
          int(s->collectableObjects.size()) < item->stackLimit)
        target = int(i);
    }
    if (target < 0) target = FirstEmptySlot();
    // A collectable that finds no place returns here, unsaved, while a single item that finds none
    // goes on to the steps below.
    if (!StoreInSlot(item, target)) {
      ShowInventoryFull(false);
      return;
    }
  } else {
    if (!StoreInSlot(item, FirstEmptySlot())) ShowInventoryFull(true);
    // The arrival's key and the guns' first pick-up, stored or not.
    if (StoryLineHelper* story = StoryLineHelper::Instance;
        story && story->carAIController && story->playerHomeKey == item->itemTransform && !CarAIController::completeArrived &&
        story->IsInActiveQuests("CarQuest"))
      CarAIController::completeArrived = true;  // the car may leave
    // The hints depend on type and, for weapons, on the exact name; other weapons show nothing.
    if (item->type == InventoryObjType::Weapon && item->name == "StickyGun") {
      if (M_UIElementsController* hud = M_UIElementsController::Instance) hud->ShowPopUp(PopUpMassages::Find("StickyGunTutorial"), 5.0f);
    } else if (item->type == InventoryObjType::Weapon && item->name == "TranquilizerGun") {
      if (M_UIElementsController* hud = M_UIElementsController::Instance)
        hud->ShowPopUp(PopUpMassages::Find("TranquilizerGunTutorial"), 5.0f);
      if (StoryLineHelper* story = StoryLineHelper::Instance) story->StartQuest("UniversalChargerHint", fromLoad);
    } else if (item->type == InventoryObjType::Flashlight) {
      if (StoryLineHelper* story = StoryLineHelper::Instance) story->StartQuest("UniversalChargerHint", fromLoad);
    }
  }
  // While loading, a save would write a half-restored inventory over the full record.
  if (!fromLoad) SaveInventory();
}

// Looks the item's name up in a fixed table and moves the quests on. Picking up "NoteOnFarm"
// finishes "OldFarm", then starts "MysteriousNeighbor" and "FarmBarn".
void M_Inventory::StoryTriggers(InventoryItem* item) {
  StoryLineHelper* story = StoryLineHelper::Instance;
  if (!story) return;
  struct Trigger {
    const char* item;
    std::vector<const char*> finished, started;
  };
  // Each row gives the item's name, the quests to finish and the quests to start; an empty list
  // means none. Built once, on the first call that has a story helper.
  static const Trigger kTriggers[] = {
      {"NoteAtticHint", {}, {"AtticOfAbandonedBarn"}},
      {"NoteOnAttic", {"AtticOfAbandonedBarn"}, {"OldFarm", "NeighborCar", "MysteriousNeighbor"}},
      {"NoteOnFarm", {"OldFarm"}, {"MysteriousNeighbor", "FarmBarn"}},
      {"NoteOnFarmBarn", {"FarmBarn"}, {"MysteriousNeighbor", "AbandonedHouseAttic"}},
      {"NoteOnAbandonedHouse", {"AbandonedHouseAttic"}, {"MysteriousNeighbor", "OldBarnSearch"}},
      {"NoteOnOldBarn", {"OldBarnSearch"}, {"MysteriousNeighbor"}},
      {"BasementNote", {}, {"FindChildrens"}},
      {"OldPaper", {}, {"SaveChildrens"}},
  };
  for (const Trigger& t : kTriggers) {
    // Compares contents, as item->name is a string object. The loop runs on after a match, so an
    // item may have several rows.
    if (item->name != t.item) continue;
    // Finishing comes before starting, so the old quest is closed by the time its followers open.
    for (const char* q : t.finished) story->FinishQuest(q);
    for (const char* q : t.started) story->StartQuest(q, false);
  }
}

void M_Inventory::StoreFoundCode(InventoryItem* item) {
  hw::Text* text = item->itemTransform->gameObject->GetComponentInChildren<hw::Text>(true);
  // Without text no key is written, so the note still counts as unread at the next pick-up.
  if (!text || text->text.empty()) return;
  hw::Settings::SetString(item->ID, text->text);
  // Appends to the running list: "12; " with a new text of "34" becomes "12; 34; ". A missing list
  // is expected to read as empty text.
  const std::string codes = hw::Settings::GetString("FindedCodes") + text->text + "; ";
  hw::Settings::SetString("FindedCodes", codes);
  if (StoryLineHelper* story = StoryLineHelper::Instance) {
    story->StartQuest("CodesFound", false);
    story->UpdateFindedCodes(codes, "CodesFound");
  }
}

// Parents the item to the bag, or to the inventory's own transform if there is no bag, and zeroes
// its local pose so it sits at the parent's origin.
void M_Inventory::ItemToBag(InventoryItem* item) {
  hw::Transform* t = item->itemTransform;
  t->SetParent(inventoryBag ? inventoryBag : transform, false);
  t->SetLocalPosition(glm::vec3(0.0f));
  t->SetLocalEulerAngles(glm::vec3(0.0f));
  // The light is put out while the object is still active, before SetActive(false) below.
  if (item->type == InventoryObjType::Flashlight)
    if (Flashlight* f = t->gameObject->GetComponent<Flashlight>()) f->DisableLight();
  t->gameObject->SetActive(false);
}

void M_Inventory::ItemFromBag(InventoryItem* item, hw::Transform* newParent, bool fromHands) {
  item->itemTransform->SetParent(newParent, true);
  // An item not coming from the hands is only reparented; its active state and body stay as they
  // were.
  if (!fromHands) return;
  item->itemTransform->gameObject->SetActive(true);
  item->RigidBodyDisabled(false);
}

// ---- the hands -----------------------------------------------------------------------------

hw::Transform* M_Inventory::HandPlaceFor(const InventoryItem& item) const {
  M_FPSController* player = M_FPSController::Instance;
  // A two-hands item with no two-hands place falls through to the right hand choices below.
  if (item.twoHandsObj) {
    if (twoHands) return twoHands;
    if (player && player->twoHandsItemPlace) return player->twoHandsItemPlace;
  }
  if (rightHand) return rightHand;
  if (!player) return nullptr;
  if (player->rightHandItemPlace) return player->rightHandItemPlace;
  // The result may be null: no right hand and no player, or a player with neither an item place
  // nor a camera.
  return player->m_Camera ? player->m_Camera->transform : nullptr;
}

// Moves the hand places themselves, not the item. Any place may be null and is then left out,
// which is how TakeInHand corrects only the right hand for one-handed items.
void M_Inventory::CorrectLocalPosition(const InventoryItem& item, hw::Transform* right, hw::Transform* left,
                                       hw::Transform* two) {
  if (!item.correctLocalPosNeeded) return;
  const CorrectLocalHandsPosition& c = item.correctLocalHandsPosition;
  if (right) {
    right->SetLocalPosition(c.rightHandNewPosition);
    right->SetLocalEulerAngles(c.rightHandNewAngles);
  }
  if (left) {
    left->SetLocalPosition(c.leftHandNewPosition);
    left->SetLocalEulerAngles(c.leftHandNewAngles);
  }
  if (two) {
    two->SetLocalPosition(c.twoHandsItemPlaceNewPos);
    two->SetLocalEulerAngles(c.twoHandsItemNewAngle);
  }
}

// Gives the whole subtree one layer, so children that had layers of their own take the same one.
void M_Inventory::SetLayer(hw::Transform* t, int layer) {
  t->gameObject->layer = layer;
  for (hw::Transform* child : t->Children()) SetLayer(child, layer);
}

// Acts only on the item in hand, so callers must run it before they clear currentInvItem.
void M_Inventory::RestoreLayer(InventoryItem* item) {
  if (item == currentInvItem) SetLayer(item->itemTransform, heldItemLayer_);
}

void M_Inventory::TakeInHand(InventoryItem* item) {
  if (!item || !item->itemTransform) return;
  M_FPSController* player = M_FPSController::Instance;
  if (player) {
    // The places are posed before HandPlaced attaches the item to one of them.
    if (item->twoHandsObj)
      CorrectLocalPosition(*item, player->rightHandItemPlace, player->leftHandItemPlace, player->twoHandsItemPlace);
    else
      CorrectLocalPosition(*item, player->rightHandItemPlace, nullptr, nullptr);
  }
  hw::Transform* t = item->itemTransform;
  item->HandPlaced(HandPlaceFor(*item));
  // Has to be read before SetLayer overwrites it; RestoreLayer puts this value back when the item
  // leaves the hand.
  heldItemLayer_ = t->gameObject->layer;
  if (player) SetLayer(t, player->gameObject->layer);
  item->RigidBodyDisabled(true);
  t->gameObject->SetActive(true);
  objInHands = t->gameObject;
  currentInvItem = item;
  M_UIElementsController* hud = M_UIElementsController::Instance;
  // The item is fully in hand by now, so a missing HUD costs only the button changes.
  if (!hud) return;
  if (item->usable) {
    using S = UseGrabSpriteSelection;
    // An uncharged weapon shows Reload and a charged one Shoot. Other items show Use, unless they
    // have a controller and no charge, which gives Reload.
    S picture;
    if (item->type == InventoryObjType::Weapon)
      picture = item->charged ? S::Shoot : S::Reload;
    else
      picture = (!item->itemController || item->charged) ? S::Use : S::Reload;
    hud->UseGrabButtonChangeSprite(picture);
    hud->ButtonInteractableEnable(hud->grabUseButton);
  }
  // Enabled for unusable items too, since anything held can be thrown.
  hud->ButtonInteractableEnable(hud->throwButton);
}

// Sets the buttons for empty hands: use and throw disabled, the picture back to Grab.
void M_Inventory::ButtonsAfterHands() {
  M_UIElementsController* hud = M_UIElementsController::Instance;
  if (!hud) return;
  hud->ButtonInteractableDisable(hud->grabUseButton);
  hud->ButtonInteractableDisable(hud->throwButton);
  hud->UseGrabButtonChangeSprite(UseGrabSpriteSelection::Grab);
}

void M_Inventory::BackItemToInventory(InventoryItem* item) {
  if (!item || !item->itemTransform) return;
  item->RigidBodyDisabled(false);
  // Must come before currentInvItem is cleared below, or the item would stay on the player's layer
  // in the bag.
  RestoreLayer(item);
  item->itemTransform->SetParent(inventoryBag ? inventoryBag : transform, false);
  if (item->type == InventoryObjType::Flashlight)
    if (Flashlight* f = item->itemTransform->gameObject->GetComponent<Flashlight>()) f->DisableLight();
  item->itemTransform->gameObject->SetActive(false);
  // Putting away an item that is not the one in hand leaves the hand's state alone.
  if (item == currentInvItem) {
    objInHands = nullptr;
    currentInvItem = nullptr;
  }
  M_UIElementsController* hud = M_UIElementsController::Instance;
  if (!hud) return;
  if (item->usable) hud->UseGrabButtonChangeSprite(UseGrabSpriteSelection::Grab);
  hud->ButtonInteractableDisable(hud->grabUseButton);
  hud->ButtonInteractableDisable(hud->throwButton);
}

// The item's kind and fromHands give four cases. From the hands, an inventory item goes under
// inventoryObjects and a carry-only one gets no parent; otherwise both go to newParent, and the
// hands and buttons stay as they are.
void M_Inventory::DeleteItemFromInventory(InventoryItem* item, hw::Transform* newParent, bool fromHands) {
  if (!item || !item->itemTransform) return;
  if (fromHands) RestoreLayer(item);
  if (item->inventoryObject) {
    if (fromHands)
      ItemFromBag(item, inventoryObjects, true);
    else
      item->itemTransform->SetParent(newParent, true);
    // The index may be -1 for an item that never got a slot; then there is nothing to empty.
    if (item->slotIndex >= 0 && item->slotIndex < int(inventorySlots.size())) {
      InventorySlot* slot = inventorySlots[size_t(item->slotIndex)];
      if (item->collectable) {
        // Only this item leaves the stack; the slot then checks what remains.
        std::erase(slot->collectableObjects, item);
        slot->CheckCollectableObjects();
      } else if (slot->singleObject == item) {
        slot->ClearSlot();
      }
    }
    // Cleared only after the slot was found through it. With -1 the item can be stored again by
    // AddToInventory.
    item->slotIndex = -1;
    if (!fromHands) {
      DelayedSaveInventory(3.0f);
      return;
    }
  } else {
    if (!fromHands) {
      item->itemTransform->SetParent(newParent, true);
      DelayedSaveInventory(3.0f);
      return;
    }
    ItemFromBag(item, nullptr, true);
  }
  if (item == currentInvItem) {
    objInHands = nullptr;
    currentInvItem = nullptr;
  }
  ButtonsAfterHands();
  DelayedSaveInventory(3.0f);
}

// Walks the slots in a ring from the held item's slot and takes the first other item it meets. If
// there is none, the hands stay as they are.
void M_Inventory::SelectNextSlot(int direction) {
  M_FPSController* player = M_FPSController::Instance;
  const int n = int(inventorySlots.size());
  if (!player || n == 0) return;
  int from = -1;
  // A held carry-only item has no slot, so the walk starts as if the hands were empty.
  if (InventoryItem* held = currentInvItem; held && held->inventoryObject) from = held->slotIndex;
  // Starts just outside the row: with 5 slots, going forward starts at -1 and tries slot 0 first,
  // going back starts at 5 and tries slot 4.
  if (from < 0) from = direction > 0 ? -1 : n;
  for (int k = 1; k <= n; ++k) {
    // In C++ the remainder of a negative number is negative, hence the added n. With 5 slots,
    // going back from slot 0 gives -1 % 5 = -1, then (-1 + 5) % 5 = 4.
    const int i = ((from + direction * k) % n + n) % n;
    InventoryItem* item = inventorySlots[size_t(i)]->FirstItem();
    if (!item || item == currentInvItem) continue;
    if (currentInvItem)
      player->ReplaceItemInHands(item);
    else
      player->TakeInHandItem(item);
    return;
  }
}

// ---- using ---------------------------------------------------------------------------------

void M_Inventory::UseCurrentUsableItem() {
  InventoryItem* item = currentInvItem;
  // Nothing in hand is used while the raycaster has an inventoryItem set.
  if (!item || PlayerRaycaster::inventoryItem) return;
  if (!item->usable) return;
  if (item->rechargeable) {
    if (item->type == InventoryObjType::Weapon && item->weapon) {
      Weapon* w = item->weapon;
      if (w->bullets.empty()) {
        w->loaded = false;
        Reload();
      } else {
        w->Shoot();
      }
      // Only ever clears the charge here; Reload is where a loaded weapon sets it again.
      if (!w->loaded) item->charged = false;
    } else if (item->itemController) {
      // The inventory's reload: it also shows Use again, or "NoRecharging".
      if (item->charged)
        item->itemController->Use();
      else
        Reload();
    }
    // Reads the hand anew, as using the item may have changed what is in it.
    if (currentInvItem && !currentInvItem->charged)
      if (M_UIElementsController* hud = M_UIElementsController::Instance)
        hud->UseGrabButtonChangeSprite(UseGrabSpriteSelection::Reload);
  } else if (item->itemController) {
    item->itemController->Use();
  }
}

void M_Inventory::Reload() {
  InventoryItem* item = currentInvItem;
  if (!item || !item->rechargeable) return;
  M_UIElementsController* hud = M_UIElementsController::Instance;
  // An item already charged skips to the save at the end, with no change to the button.
  if (!item->charged) {
    const bool weapon = item->type == InventoryObjType::Weapon && item->weapon;
    if (weapon) {
      item->weapon->Reload();
      // Reloading may fail for want of ammunition, so the charge follows what the weapon reports.
      item->charged = item->weapon->loaded;
    } else if (item->itemController) {
      item->itemController->Reload();
    } else {
      // Neither a weapon nor a controller can recharge it, so the button and pop-up are left
      // alone.
      SaveInventory();
      return;
    }
    if (hud) {
      if (item->charged) {
        hud->UseGrabButtonChangeSprite(weapon ? UseGrabSpriteSelection::Shoot : UseGrabSpriteSelection::Use);
      } else {
        hud->UseGrabButtonChangeSprite(UseGrabSpriteSelection::Reload);
        hud->ShowPopUp(PopUpMassages::Find("NoRecharging"), 3.0f);
      }
    }
  }
  SaveInventory();
}

void M_Inventory::UseCurrentItemWithIUsedObj() {
  if (currentInvItem) currentInvItem->Use();
}

// Fills batteries and tranquilizer darts to 1.0, both loose in stacks and already inside a stored
// flashlight or gun. The item in hand counts too if it has a slot, because it stays there while
// held.
void M_Inventory::ChargeBatteriesAndTranquilizersInInventory() {
  for (InventorySlot* slot : inventorySlots) {
    if (InventoryItem* single = slot->singleObject) {
      hw::GameObject* g = single->itemTransform ? single->itemTransform->gameObject : nullptr;
      if (single->type == InventoryObjType::Flashlight && g)
        if (Flashlight* f = g->GetComponent<Flashlight>(); f && f->battery) f->battery->ChargeLevel(1.0f);
      if (single->type == InventoryObjType::Weapon && single->weapon && single->chargerType == InventoryObjType::Tranquilizer)
        for (InventoryItem* dart : single->weapon->bullets) dart->ChargeLevel(1.0f);
    }
    if (!slot->collectableObjects.empty()) {
      // The front item's type decides for the whole stack, since a stack holds one name.
      const InventoryObjType t = slot->collectableObjects.front()->type;
      if (t == InventoryObjType::Battery || t == InventoryObjType::Tranquilizer)
        for (InventoryItem* i : slot->collectableObjects) i->ChargeLevel(1.0f);
    }
  }
}
