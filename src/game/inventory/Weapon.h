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
  // Fires the last loaded dart from the muzzle along the weapon's forward axis.
  void Shoot();
  // Loads darts of its kind from the inventory, up to its limit.
  void Reload();

  void OnStart() override;

 private:
  hw::Transform* weaponTransform = nullptr;
  int bulletLimit = 1;
  InventoryObjType bulletType = InventoryObjType::Tranquilizer;

  friend struct WeaponFields;
};
