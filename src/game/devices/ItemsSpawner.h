#pragma once
// The items a place may hand out and the drawers they may lie in. Authored lists only: nothing
// acts on them yet.
#include <vector>

#include "engine/scene/Component.h"

class DrawerController;

class ItemsSpawner : public hw::Component {
 public:
  std::vector<hw::GameObject*> itemsToSpawn;
  std::vector<DrawerController*> drawers;
};
