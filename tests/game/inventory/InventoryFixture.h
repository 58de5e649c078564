#pragma once
// The inventory a test of carried things needs: the HUD's row of slots, the bag, and the
// world's items under "InventoryObjects". Mixed into a player fixture (or one built on it).
#include <string>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/inventory/EditorInventoryItem.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/InventorySlot.h"
#include "game/inventory/M_Inventory.h"

namespace hwtest {

template <class Base>
class InventoryFixture : public Base {
 protected:
  void BuildInventory(int slots) {
    worldItems = hw::GameObject::Create("InventoryObjects");
    hw::GameObject* bag = hw::GameObject::Create("Bag");
    hw::GameObject* row = hw::GameObject::Create("Slots");
    for (int i = 1; i <= slots; ++i) {
      hw::GameObject* s = hw::GameObject::Create("Slot" + std::to_string(i), row->transform);
      s->AddComponent<hw::Image>();
      hw::GameObject::Create("Count", s->transform)->AddComponent<hw::Text>();
      hw::GameObject::Create("Icon", s->transform)->AddComponent<hw::Image>();
      s->AddComponent<InventorySlot>();
    }
    inventory = row->AddComponent<M_Inventory>();
    inventory->inventoryObjects = worldItems->transform;
    inventory->inventoryBag = bag->transform;
    this->Frames(1);
  }
  // A small item lying in the world, kinematic until it is thrown.
  EditorInventoryItem* Item(const std::string& name, InventoryObjType type, float mass = 1.0f) {
    hw::GameObject* g = this->BoxCentredAt(name, {0, 1, 0}, {0.05f, 0.05f, 0.15f});
    g->transform->SetParent(worldItems->transform, true);
    g->tag = "InventoryItem";
    auto* rb = g->AddComponent<hw::Rigidbody>();
    rb->isKinematic = true;
    rb->useGravity = false;
    rb->mass = mass;
    auto* e = g->AddComponent<EditorInventoryItem>();
    e->inventoryItem.name = name;
    e->inventoryItem.type = type;
    e->ValidateItem();
    return e;
  }
  // A stackable charge-carrying item (a dart or a battery) stored in the inventory.
  InventoryItem* Stored(const std::string& name, InventoryObjType type, float charge, float mass = 0.05f) {
    InventoryItem& i = Item(name, type, mass)->inventoryItem;
    i.collectable = true;
    i.stackLimit = 5;
    i.rechargeable = true;
    i.ChargeLevel(charge);
    inventory->AddToInventory(&i, false);
    return &i;
  }

  hw::GameObject* worldItems = nullptr;
  M_Inventory* inventory = nullptr;
};

}  // namespace hwtest
