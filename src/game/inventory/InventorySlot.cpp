/*
 * Shows an item or a stack in one slot and turns clicks into requests to the player. SetValues
 * files an item by its collectable flag, either as the single object or at the end of the stack,
 * and updates icon, count and isEmpty together; ClearSlot undoes all of it. The slot only points
 * at items and does not own them.
 */
#include "game/inventory/InventorySlot.h"

#include <string>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/system/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/M_Inventory.h"
#include "game/player/M_FPSController.h"

HW_COMPONENT(InventorySlot) {
  t.Expose("isEmpty", &InventorySlot::isEmpty)
      .ExposeGetter("count", [](const InventorySlot& s) { return s.Count(); })
      .ExposeGetter("itemName", [](const InventorySlot& s) {
        const InventoryItem* item = s.FirstItem();
        return item ? item->name : std::string();
      })
      .Method("OnClick", &InventorySlot::OnClick);
}

namespace {
// Visits parents before children and lets each image found replace the one before, so an icon on a
// child wins over a background on the root. Without an image, out is left unchanged, so the caller
// sets it to null first.
void LastImage(hw::Transform* t, hw::Image*& out) {
  if (hw::Image* im = t->gameObject->GetComponent<hw::Image>()) out = im;
  for (hw::Transform* c : t->Children()) LastImage(c, out);
}
}  // namespace

void InventorySlot::FindParts() {
  s_image = nullptr;
  LastImage(transform, s_image);
  s_text = gameObject->GetComponentInChildren<hw::Text>(true);
  isEmpty = true;
}

void InventorySlot::OnCreate() {
  FindParts();
  if (hw::Button* b = GetComponent<hw::Button>()) click_ = b->onClick.Connect(this, &InventorySlot::OnClick);
}

void InventorySlot::OnStart() {
  // An image without a sprite is switched off, so an empty slot shows no blank icon.
  if (s_image && !s_image->sprite) s_image->SetEnabled(false);
  singleObject = nullptr;
  collectableObjects.clear();
}

InventoryItem* InventorySlot::FirstItem() const {
  if (singleObject) return singleObject;
  return collectableObjects.empty() ? nullptr : collectableObjects.front();
}

int InventorySlot::Count() const { return singleObject ? 1 : int(collectableObjects.size()); }

void InventorySlot::SetValues(InventoryItem* item) {
  if (!item) return;
  if (s_image) {
    s_image->sprite = item->uiSprite;
    s_image->SetEnabled(item->uiSprite != nullptr);
  }
  if (item->collectable) {
    collectableObjects.push_back(item);
    // A lone item shows no number; the count appears from 2 upwards.
    if (s_text) s_text->SetText(collectableObjects.size() >= 2 ? std::to_string(collectableObjects.size()) : "");
  } else {
    singleObject = item;
    if (s_text) s_text->SetText("");
  }
  isEmpty = false;
}

void InventorySlot::ClearSlot() {
  if (s_image) {
    s_image->sprite = nullptr;
    s_image->SetEnabled(false);
  }
  singleObject = nullptr;
  collectableObjects.clear();
  if (s_text) s_text->SetText("");
  isEmpty = true;
}

void InventorySlot::CheckCollectableObjects() {
  if (collectableObjects.empty()) {
    ClearSlot();
    return;
  }
  if (s_text) s_text->SetText(std::to_string(collectableObjects.size()));
}

void InventorySlot::OnClick() {
  hw::Log("Click " + gameObject->name);
  InventoryItem* item = FirstItem();
  M_FPSController* player = M_FPSController::Instance;
  if (isEmpty || !item || !player) return;
  // Compared by pointer, not by name: with the second item of a stack in hand, a click swaps it
  // for the oldest one and does not put it away.
  InventoryItem* inHand = M_Inventory::currentInvItem;
  if (!inHand)
    player->TakeInHandItem(item);
  else if (inHand == item)
    player->HideItem(item);
  else
    player->ReplaceItemInHands(item);
}
