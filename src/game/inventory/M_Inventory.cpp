#include "game/inventory/M_Inventory.h"

#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "game/inventory/InventoryItem.h"
#include "game/player/M_FPSController.h"
#include "game/player/M_UIElementsController.h"

HW_COMPONENT(M_Inventory) {
  t.Field("inventoryBag", &M_Inventory::inventoryBag)
      .Field("inventoryObjects", &M_Inventory::inventoryObjects)
      .Field("rightHand", &M_Inventory::rightHand)
      .Field("leftHand", &M_Inventory::leftHand)
      .Field("twoHands", &M_Inventory::twoHands);
}

void M_Inventory::OnCreate() {
  hw::ClaimInstance(Instance, this);
}

void M_Inventory::OnStart() {
  if (!inventoryObjects)
    if (hw::GameObject* g = hw::GameObject::Find("InventoryObjects")) inventoryObjects = g->transform;
  M_FPSController* player = M_FPSController::Instance;
  if (!player) return;
  hw::Transform* body = player->transform;
  if (!inventoryBag) inventoryBag = body->Find("InventoryBag");
  if (!rightHand) rightHand = body->FindDeep("hand_r");
  if (!leftHand) leftHand = body->FindDeep("hand_l");
  if (!twoHands) twoHands = player->twoHandsItemPlace;
}

hw::Transform* M_Inventory::HandPlaceFor(const InventoryItem& item) const {
  M_FPSController* player = M_FPSController::Instance;
  if (item.twoHandsObj) {
    if (twoHands) return twoHands;
    if (player && player->twoHandsItemPlace) return player->twoHandsItemPlace;
  }
  if (rightHand) return rightHand;
  if (!player) return nullptr;
  if (player->rightHandItemPlace) return player->rightHandItemPlace;
  return player->m_Camera ? player->m_Camera->transform : nullptr;
}

void M_Inventory::SetLayer(hw::Transform* t, int layer) {
  t->gameObject->layer = layer;
  for (hw::Transform* child : t->Children()) SetLayer(child, layer);
}

void M_Inventory::AddToInventory(InventoryItem* item, bool /*fromLoad*/) {
  if (!item || !item->itemTransform || item == currentInvItem) return;
  if (currentInvItem) BackItemToInventory(currentInvItem);
  TakeInHand(item);
}

void M_Inventory::TakeInHand(InventoryItem* item) {
  if (!item || !item->itemTransform) return;
  hw::Transform* t = item->itemTransform;
  t->SetParent(HandPlaceFor(*item), false);
  heldItemLayer_ = t->gameObject->layer;
  if (M_FPSController* player = M_FPSController::Instance) SetLayer(t, player->gameObject->layer);
  t->SetLocalPosition(item->localPositionInHands);
  t->SetLocalEulerAngles(item->localAnglesInHands);
  if (item->rigidBody) item->rigidBody->SetKinematic(true);
  t->gameObject->SetActive(true);
  objInHands = t->gameObject;
  currentInvItem = item;
  M_UIElementsController* hud = M_UIElementsController::Instance;
  if (!hud) return;
  if (item->usable) {
    using S = UseGrabSpriteSelection;
    S picture;
    if (item->type == InventoryObjType::Weapon)
      picture = item->charged ? S::Shoot : S::Reload;
    else
      picture = (!item->itemController || item->charged) ? S::Use : S::Reload;
    hud->UseGrabButtonChangeSprite(picture);
    hud->ButtonInteractableEnable(hud->grabUseButton);
  }
  hud->ButtonInteractableEnable(hud->throwButton);
}

void M_Inventory::BackItemToInventory(InventoryItem* item) {
  if (!item || !item->itemTransform) return;
  if (item->rigidBody) item->rigidBody->SetKinematic(false);
  if (item == currentInvItem) SetLayer(item->itemTransform, heldItemLayer_);
  item->itemTransform->SetParent(inventoryBag ? inventoryBag : transform, false);
  item->itemTransform->gameObject->SetActive(false);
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
