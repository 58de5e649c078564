#include "game/inventory/Flashlight.h"

#include "engine/render/Light.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "game/inventory/EditorInventoryItem.h"
#include "game/inventory/InventorySlot.h"
#include "game/inventory/M_Inventory.h"

HW_COMPONENT(Flashlight) {
  t.Field("light", &Flashlight::light).Expose("batteryInserteded", &Flashlight::batteryInserteded).ExposeGetter("lightOn", [](const Flashlight& f) {
    return f.light && f.light->Enabled();
  });
}

void Flashlight::OnCreate() {
  if (!light) light = gameObject->GetComponentInChildren<hw::Light>(true);
  DisableLight();
}

InventoryItem* Flashlight::OwnItem() const {
  EditorInventoryItem* e = GetComponent<EditorInventoryItem>();
  return e ? &e->inventoryItem : nullptr;
}

void Flashlight::DisableLight() {
  if (light) light->SetEnabled(false);
}

void Flashlight::Use() {
  if (!light) return;
  const bool on = !light->Enabled() && batteryInserteded && battery && battery->charged;
  light->SetEnabled(on);
  if (M_Inventory* inv = M_Inventory::Instance) inv->SaveInventory();
}

void Flashlight::Insert(InventoryItem* b) {
  battery = b;
  batteryInserteded = true;
  if (InventoryItem* own = OwnItem()) {
    b->usedInObjID = own->ID;
    own->charged = b->charged;
  }
  if (b->itemTransform) {
    b->itemTransform->SetParent(transform, false);
    b->itemTransform->gameObject->SetActive(false);
  }
  b->RigidBodyDisabled(true);
}

void Flashlight::ReloadFromLoad(InventoryItem* b) {
  if (b) Insert(b);
}

void Flashlight::Reload() {
  M_Inventory* inv = M_Inventory::Instance;
  if (!inv || (battery && battery->charged)) return;
  for (InventorySlot* slot : inv->inventorySlots) {
    InventoryItem* b = slot->FirstItem();
    if (!b || b->type != InventoryObjType::Battery || !b->charged) continue;
    if (battery) {  // the flat one goes back into the world
      battery->usedInObjID.clear();
      inv->ItemFromBag(battery, inv->inventoryObjects, true);
    }
    inv->DeleteItemFromInventory(b, transform, false);
    Insert(b);
    return;
  }
}
