#pragma once
// The save record: everything "save.dat" holds. Plain data; the save controller owns the
// one in use and the player, the clock, the quest line and the inventory fill it in place.
//
// Strings are optional because the file tells an absent string from an empty one (a new
// record has no parent name; an item outside any other has an empty usedInObjID). The lists
// keep the capacity and change counter the file stores with them (see nrbf/List.h).
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string>

#include "engine/formats/nrbf/List.h"
#include "game/story/InventoryObjType.h"

struct QuestSaveData {
  std::optional<std::string> questName;

  bool operator==(const QuestSaveData&) const = default;
};

struct InventoryItemToSave {
  std::optional<std::string> name;
  std::optional<std::string> ID;
  InventoryObjType type = InventoryObjType::Key;
  bool charged = false;
  std::optional<std::string> usedInObjID;
  float ChargeLevel = 0.0f;
  float px = 0.0f, py = 0.0f, pz = 0.0f;
  float rx = 0.0f, ry = 0.0f, rz = 0.0f, rw = 0.0f;
  std::optional<std::string> parentTransformName;

  // Below this height an item has fallen through the world...
  static constexpr float kFallenBelow = -50.0f;
  // ...and comes back from this height above.
  static constexpr float kRestoreHeight = 50.0f;

  // Where the item goes when it is restored: the stored position, except that an item that
  // fell through the world comes back from above.
  glm::vec3 RestorePosition() const { return {px, py < kFallenBelow ? kRestoreHeight : py, pz}; }
  glm::quat Rotation() const { return glm::quat(rw, rx, ry, rz); }
  void SetPose(const glm::vec3& p, const glm::quat& r) {
    px = p.x, py = p.y, pz = p.z;
    rx = r.x, ry = r.y, rz = r.z, rw = r.w;
  }

  // Field by field; floats by value (so -0 equals 0, as in the game's own comparisons).
  bool operator==(const InventoryItemToSave&) const = default;
};

struct SaveData {
  hw::nrbf::List<QuestSaveData> activeQuests;
  hw::nrbf::List<QuestSaveData> completedQuests;
  hw::nrbf::List<InventoryItemToSave> objectsInInventory;
  hw::nrbf::List<InventoryItemToSave> bullets;
  hw::nrbf::List<InventoryItemToSave> batteries;
  hw::nrbf::List<InventoryItemToSave> objectsOutInventory;
  hw::nrbf::List<InventoryItemToSave> nonInvObjs;
  float playerPosition_X = 0.0f, playerPosition_Y = 0.0f, playerPosition_Z = 0.0f;
  float playerRotation_X = 0.0f, playerRotation_Y = 0.0f, playerRotation_Z = 0.0f, playerRotation_W = 0.0f;
  std::optional<std::string> playerParentTransformName;
  int hours = 0;
  int mins = 0;

  bool operator==(const SaveData&) const = default;
};
