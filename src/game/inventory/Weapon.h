#pragma once
// A weapon item's own script: the muzzle it fires from and the darts it holds.
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "game/story/InventoryObjType.h"

class InventoryItem;

class Weapon : public hw::Component {
 public:
  hw::Transform* bulletSpawner = nullptr;  // the muzzle, child "BulletSpawner"
  float shootingForce = 100.0f;
  std::vector<InventoryItem*> bullets;  // the loaded darts; the last fires next
  bool loaded = false;

  // Where darts leave the weapon: the muzzle, or the weapon itself without one.
  glm::vec3 GetBulletSpawnerPosition() const;
  InventoryObjType GetBulletType() const { return bulletType; }
  // Fires the last loaded dart from the muzzle towards the player's aim (the muzzle's forward
  // axis without one) with an impulse of shootingForce.
  virtual void Shoot();
  // Loads darts of its kind from the inventory, the last found first, up to its limit; spent
  // rechargeable darts stay behind.
  virtual void Reload();
  // The inventory's darts of this weapon's kind, slot by slot in the slots' order.
  std::vector<InventoryItem*> FindBulletsInInventory() const;

  void OnStart() override;

 private:
  hw::Transform* weaponTransform = nullptr;
  int bulletLimit = 1;
  InventoryObjType bulletType = InventoryObjType::Tranquilizer;

  friend struct WeaponFields;
};
