/*
 * Moves darts between the player's inventory and a weapon, and fires them. Reload takes matching
 * items out of the inventory slots, switches them off and appends them to bullets; Shoot wakes the
 * last one, gives it an impulse and drops it from the list. The flag loaded is recomputed from
 * bullets at the end of both, and both then save the inventory.
 */
#include "game/inventory/Weapon.h"

#include "engine/scene/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Registry.h"
#include "game/inventory/EditorInventoryItem.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/InventorySlot.h"
#include "game/inventory/M_Inventory.h"
#include "game/player/PlayerRaycaster.h"

// Being a friend of Weapon lets it bind the private bulletLimit and bulletType.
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
  // Either condition refuses the shot: a false loaded blocks firing even while darts remain, and
  // an empty list corrects a stale flag.
  if (!loaded || bullets.empty()) {
    loaded = false;
    return;
  }
  InventoryItem* dart = bullets.back();
  // Reload wrote this weapon's item ID here; a fired dart no longer belongs to it.
  dart->usedInObjID.clear();
  if (hw::Transform* t = dart->itemTransform) {
    t->gameObject->SetActive(true);
    // Out of the muzzle into the world where it stands, so the flight starts there.
    M_Inventory* inv = M_Inventory::Instance;
    t->SetParent(inv ? inv->inventoryObjects : nullptr, true);
  }
  if (dart->rigidBody) {
    dart->RigidBodyDisabled(false);
    glm::vec3 dir = PlayerRaycaster::directionToTarget;
    // Without an aim (no camera to aim with) it flies along the muzzle.
    if (glm::dot(dir, dir) < 1e-12f) dir = bulletSpawner ? bulletSpawner->Forward() : transform->Forward();
    dart->rigidBody->AddForce(glm::normalize(dir) * shootingForce, hw::ForceMode::Impulse);
  }
  bullets.pop_back();
  loaded = !bullets.empty();
  if (M_Inventory* inv = M_Inventory::Instance) inv->SaveInventory();
}

std::vector<InventoryItem*> Weapon::FindBulletsInInventory() const {
  std::vector<InventoryItem*> found;
  M_Inventory* inv = M_Inventory::Instance;
  if (!inv) return found;
  for (const InventorySlot* slot : inv->inventorySlots) {
    if (!slot || slot->collectableObjects.empty() || !slot->collectableObjects.front()) continue;
    // The front item decides for its whole slot.
    if (slot->collectableObjects.front()->type != bulletType) continue;
    found.insert(found.end(), slot->collectableObjects.begin(), slot->collectableObjects.end());
  }
  return found;
}

void Weapon::Reload() {
  M_Inventory* inv = M_Inventory::Instance;
  std::vector<InventoryItem*> candidates = FindBulletsInInventory();
  if (!inv || candidates.empty()) return;
  hw::Transform* muzzle = bulletSpawner ? bulletSpawner : transform;
  // With a limit of 3, one dart loaded and candidates A, B, C all charged, this takes C, then B,
  // and leaves A in the bag.
  while (int(bullets.size()) < bulletLimit && !candidates.empty()) {
    InventoryItem* dart = candidates.back();
    candidates.pop_back();
    // A spent dart stays in the bag until the charger has filled it again.
    if (dart->rechargeable && !dart->charged) continue;
    bullets.push_back(dart);
    inv->DeleteItemFromInventory(dart, muzzle, false);
    if (hw::Transform* t = dart->itemTransform) {
      t->SetLocalPosition(glm::vec3(0.0f));
      t->SetLocalRotation(muzzle->LocalRotation());
      t->gameObject->SetActive(false);
    }
    dart->RigidBodyDisabled(true);
  }
  if (EditorInventoryItem* e = GetComponent<EditorInventoryItem>())
    for (InventoryItem* dart : bullets) dart->usedInObjID = e->inventoryItem.ID;
  loaded = !bullets.empty();
  inv->SaveInventory();
}
