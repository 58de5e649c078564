#pragma once
// The kinds of item. Kept in a header of its own because the save record stores it and
// the save file names it ("InventoryObjType", numeric values as below). Its names are
// registered in InventoryObjType.cpp.

#include <string_view>

enum class InventoryObjType : int {
  Key = 0,
  Tool = 1,
  Weapon = 2,
  Trap = 3,
  Bullet = 4,
  Tranquilizer = 5,
  StickyDart = 6,
  Flashlight = 7,
  Battery = 8,
  Other = 9,
};

// The name of a kind ("Battery"), or null for a number that has none.
const char* InventoryObjTypeName(InventoryObjType t);
// The kind with that exact name.
bool ParseInventoryObjType(std::string_view name, InventoryObjType& out);
