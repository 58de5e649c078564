#pragma once
// One item the player can pick up: its identity, type, flags and state. The record belongs to
// the item's scene object (EditorInventoryItem); the inventory only refers to it.
#include <string>

#include <glm/glm.hpp>

#include "game/story/InventoryObjType.h"

namespace hw {
class Rigidbody;
class Transform;
}  // namespace hw
class Weapon;
class I_ItemController;

class InventoryItem {
 public:
  std::string name;
  std::string uID;
  std::string ID;
  InventoryObjType type = InventoryObjType::Other;
  hw::Transform* itemTransform = nullptr;
  hw::Rigidbody* rigidBody = nullptr;
  Weapon* weapon = nullptr;
  I_ItemController* itemController = nullptr;
  int slotIndex = -1;
  int stackLimit = 1;
  bool collectable = false;
  bool usable = false;
  bool inventoryObject = true;
  bool rechargeable = false;
  bool charged = false;
  std::string usedInObjID;
  bool twoHandsObj = false;
  glm::vec3 localPositionInHands{0.0f};
  glm::vec3 localAnglesInHands{0.0f};

  float ChargeLevel() const { return chargeLevel; }
  void ChargeLevel(float v);

  // The item in hand used on the targeted usable object.
  void Use();

 private:
  float chargeLevel = 1.0f;
};
