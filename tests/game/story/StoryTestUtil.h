#pragma once
// Shared helpers of the story tests: a scratch user folder and vector files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/File.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Settings.h"
#include "support/UserDir.h"
#include "game/story/SaveData.h"
#include "game/story/SaveJson.h"

namespace storytest {

// A fresh per-user folder (save file and settings store) for one test.
class UserDir : public hw::test::UserDir {
 public:
  UserDir() : hw::test::UserDir("hw-story") {}
};

inline std::string VectorPath(const std::string& name) { return std::string(HW_TEST_DATA_DIR) + "/nrbf/" + name; }

inline std::string ReadVector(const std::string& name) {
  auto bytes = hw::File::ReadAll(VectorPath(name));
  EXPECT_TRUE(bytes.has_value()) << "missing test vector " << name;
  return bytes.value_or("");
}

// The record as text: every field, floats to the bit (-0 stays -0). Lists' capacities and
// counters are not in it; compare them on their own where they matter.
inline std::string Fields(const SaveData& d) { return SaveJson::Dump(d); }

// A record touching every field, with the awkward values: "null" and absent names, an
// empty usedInObjID, Cyrillic and Spanish text, extreme floats and ints.
inline SaveData Sample() {
  SaveData d;
  d.activeQuests.Add({"Arrival"});
  d.activeQuests.Add({"Спасти детей"});
  d.completedQuests.Add({std::nullopt});
  InventoryItemToSave torch;
  torch.name = "Flashlight";
  torch.ID = "8d1c-ñ";
  torch.type = InventoryObjType::Flashlight;
  torch.charged = true;
  torch.usedInObjID = "";
  torch.ChargeLevel = 0.1f;
  torch.px = 3.4028235e38f;
  torch.py = -3.4028235e38f;
  torch.pz = 1.4e-45f;
  torch.rx = -0.0f;
  torch.ry = 1.17549435e-38f;
  torch.rz = -1.0f;
  torch.rw = 0.70710677f;
  torch.parentTransformName = std::nullopt;
  d.objectsInInventory.Add(torch);
  InventoryItemToSave battery = torch;
  battery.name = "Battery";
  battery.ID = "b-1";
  battery.type = InventoryObjType::Battery;
  battery.usedInObjID = "8d1c-ñ";
  battery.parentTransformName = "null";
  d.batteries.Add(battery);
  InventoryItemToSave dart;
  dart.name = "Дротик";
  dart.ID = "d-7";
  dart.type = InventoryObjType::StickyDart;
  d.bullets.Add(dart);
  d.objectsOutInventory.Add(dart);
  d.nonInvObjs.Add({});
  d.playerPosition_X = -12.5f;
  d.playerPosition_Y = 1.75f;
  d.playerPosition_Z = 1e-30f;
  d.playerRotation_W = 1.0f;
  d.playerParentTransformName = "null";
  d.hours = 2147483647;
  d.mins = -2147483647 - 1;
  return d;
}

}  // namespace storytest
