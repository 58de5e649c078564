#include "game/enemy/DangerousZoneController.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Tag.h"
#include "game/inventory/EditorInventoryItem.h"

HW_COMPONENT(DangerousZoneController) {
  t.ExposeGetter("isZone", [](const DangerousZoneController& z) {
    return DangerousZoneController::boxCollider && DangerousZoneController::boxCollider->gameObject == z.gameObject;
  });
}

bool DangerousZoneController::Contains(const glm::vec3& point) {
  return boxCollider && boxCollider->GetBounds().Contains(point);
}

void DangerousZoneController::OnCreate() { itemTag_ = hw::InternTag("InventoryItem"); }

InventoryItem* DangerousZoneController::ItemOf(hw::Collider* other) const {
  if (!other || !other->gameObject->CompareTag(itemTag_)) return nullptr;
  EditorInventoryItem* e = other->gameObject->GetComponent<EditorInventoryItem>();
  return e ? &e->inventoryItem : nullptr;
}

void DangerousZoneController::OnTriggerEnter(hw::Collider* other) {
  if (InventoryItem* item = ItemOf(other)) ObjEnterToZone.Raise(item);
}

void DangerousZoneController::OnTriggerExit(hw::Collider* other) {
  if (InventoryItem* item = ItemOf(other)) ObjExitFromZone.Raise(item);
}

void DangerousZoneController::OnStart() {
  hw::BoxCollider* box = GetComponent<hw::BoxCollider>();
  if (!box) return;
  boxCollider = box;
  // The box goes with its scene (a Static) or with this zone: nobody may read a freed
  // collider. The hook compares pointers only, as the zone itself may be gone when it runs.
  AddDestroyHook([box] {
    if (boxCollider == box) boxCollider = nullptr;
  });
}
