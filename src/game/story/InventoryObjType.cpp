/*
 * Turns item kinds into names and back through one table, and registers the same names and numbers
 * with the engine.
 */
#include "game/story/InventoryObjType.h"

#include <iterator>

#include "engine/scene/Registry.h"

namespace {
// Indexed by the enum's value, so the order must match the header and the registration below:
// Battery is 8 and so stands ninth.
constexpr const char* kNames[] = {"Key",          "Tool",       "Weapon",     "Trap",    "Bullet",
                                  "Tranquilizer", "StickyDart", "Flashlight", "Battery", "Other"};
}

HW_ENUM_NAMES(InventoryObjType, {{"Key", 0},
                                 {"Tool", 1},
                                 {"Weapon", 2},
                                 {"Trap", 3},
                                 {"Bullet", 4},
                                 {"Tranquilizer", 5},
                                 {"StickyDart", 6},
                                 {"Flashlight", 7},
                                 {"Battery", 8},
                                 {"Other", 9}});

const char* InventoryObjTypeName(InventoryObjType t) {
  const int i = int(t);
  // Other, 9, is the last valid index; 10 or -1 gives null.
  return i >= 0 && i < int(std::size(kNames)) ? kNames[i] : nullptr;
}

bool ParseInventoryObjType(std::string_view name, InventoryObjType& out) {
  for (int i = 0; i < int(std::size(kNames)); ++i)
    if (name == kNames[i]) {
      out = InventoryObjType(i);
      return true;
    }
  // No match leaves out untouched.
  return false;
}
