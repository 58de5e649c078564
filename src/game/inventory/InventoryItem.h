#pragma once
// One item the player can pick up: its identity, type, flags and state. The record belongs to
// the item's scene object (EditorInventoryItem); the inventory and the hands only refer to it.
#include <string>

#include <glm/glm.hpp>

#include "engine/audio/AudioClip.h"
#include "game/story/InventoryObjType.h"

namespace hw {
class Rigidbody;
class Transform;
struct Sprite;
}  // namespace hw
class Weapon;
class I_ItemController;

// Where the hand places go while an item that needs them is taken (local to their parents).
struct CorrectLocalHandsPosition {
  glm::vec3 rightHandNewPosition{0.0f};
  glm::vec3 rightHandNewAngles{0.0f};
  glm::vec3 leftHandNewPosition{0.0f};
  glm::vec3 leftHandNewAngles{0.0f};
  glm::vec3 twoHandsItemPlaceNewPos{0.0f};
  glm::vec3 twoHandsItemNewAngle{0.0f};
};

class InventoryItem {
 public:
  std::string name;  // stacks and story triggers compare it; the icon is looked up by it
  std::string uID;
  std::string ID;    // lowercase GUID text; save records find the item by it
  InventoryObjType type = InventoryObjType::Other;
  hw::Transform* itemTransform = nullptr;
  hw::Rigidbody* rigidBody = nullptr;
  Weapon* weapon = nullptr;
  I_ItemController* itemController = nullptr;
  int slotIndex = -1;
  int stackLimit = 1;
  bool collectable = false;      // stacks with items of the same name
  bool usable = false;           // the grab/use button works with it in hand
  bool inventoryObject = true;   // false: carry-only, never in a slot
  hw::AudioClipRef fallSound;    // played where it hits something
  bool rechargeable = false;
  bool charged = false;
  std::string usedInObjID;       // the item this one sits in (a dart in a gun), else empty
  InventoryObjType chargerType = InventoryObjType::Tranquilizer;  // a weapon's ammunition kind
  bool twoHandsObj = false;
  bool correctLocalPosNeeded = false;
  CorrectLocalHandsPosition correctLocalHandsPosition;
  hw::Sprite* uiSprite = nullptr;  // the slot icon: "Icons/" + name
  glm::vec3 localPositionInHands{0.0f};
  glm::vec3 localAnglesInHands{0.0f};
  bool partForCrafting = false;
  std::string craftingObjID;
  int craftingPartIndex = 0;
  bool kinematicOnStart = false;   // its body was kinematic as authored
  glm::vec3 newGamePosition{0.0f}; // where such an item sits in a new game

  // 0..1; anything at or below 0 is stored as 0. Charged exactly while above 0.
  float ChargeLevel() const { return chargeLevel; }
  void ChargeLevel(float v);

  // The rigid body's kinematic flag (false without a body).
  bool RigidBodyDisabled() const;
  void RigidBodyDisabled(bool on);

  // The item in hand used on the targeted usable object.
  void Use();
  // Under `parent` at its hand placement.
  void HandPlaced(hw::Transform* parent);
  void SetNewGamePosition(const glm::vec3& position) { newGamePosition = position; }
  // An item kinematic as authored starts falling once it has been moved off its authored place.
  void DisableKinematicCheck();

 private:
  float chargeLevel = 1.0f;
};
