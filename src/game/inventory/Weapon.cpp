#include "game/inventory/Weapon.h"

#include "engine/scene/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Registry.h"
#include "game/inventory/EditorInventoryItem.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/InventorySlot.h"
#include "game/inventory/M_Inventory.h"

struct WeaponFields {
  static void Describe(hw::TypeBuilder<Weapon>& t) {
    t.Field("bulletSpawner", &Weapon::bulletSpawner)
        .Field("shootingForce", &Weapon::shootingForce)
        .Field("bulletLimit", &Weapon::bulletLimit)
        .Field("bulletType", &Weapon::bulletType)
        .Expose("loaded", &Weapon::loaded)
        .ExposeGetter("bulletCount", [](const Weapon& w) { return int(w.bullets.size()); });
  }
};

HW_COMPONENT(Weapon) { WeaponFields::Describe(t); }

glm::vec3 Weapon::GetBulletSpawnerPosition() const {
  if (bulletSpawner) return bulletSpawner->Position();
  return transform->Position();
}

void Weapon::OnStart() {
  weaponTransform = transform;
  if (!bulletSpawner) bulletSpawner = transform->FindDeep("BulletSpawner");
  loaded = !bullets.empty();
}

void Weapon::Shoot() {
  if (bullets.empty()) {
    loaded = false;
    return;
  }
  InventoryItem* dart = bullets.back();
  bullets.pop_back();
  loaded = !bullets.empty();
  dart->usedInObjID.clear();
  if (hw::Transform* t = dart->itemTransform) {
    M_Inventory* inv = M_Inventory::Instance;
    t->SetParent(inv ? inv->inventoryObjects : nullptr, true);
    const hw::Transform* from = bulletSpawner ? bulletSpawner : transform;
    t->SetPositionAndRotation(from->Position(), from->Rotation());
    t->gameObject->SetActive(true);
  }
  if (dart->rigidBody) {
    dart->RigidBodyDisabled(false);
    dart->rigidBody->AddForce(transform->Forward() * shootingForce, hw::ForceMode::Impulse);
  }
  if (M_Inventory* inv = M_Inventory::Instance) inv->SaveInventory();
}

void Weapon::Reload() {
  M_Inventory* inv = M_Inventory::Instance;
  if (!inv) return;
  InventoryItem* own = nullptr;
  if (EditorInventoryItem* e = GetComponent<EditorInventoryItem>()) own = &e->inventoryItem;
  for (InventorySlot* slot : inv->inventorySlots) {
    while (int(bullets.size()) < bulletLimit) {
      InventoryItem* dart = slot->FirstItem();
      if (!dart || dart->type != bulletType) break;
      hw::Transform* spawner = bulletSpawner ? bulletSpawner : transform;
      inv->DeleteItemFromInventory(dart, spawner, false);
      if (own) dart->usedInObjID = own->ID;
      bullets.push_back(dart);
      dart->itemTransform->SetLocalPosition(glm::vec3(0.0f));
      dart->itemTransform->gameObject->SetActive(false);
      dart->RigidBodyDisabled(true);
    }
  }
  loaded = !bullets.empty();
}
