/*
 * Registers the two authored lists as fields and adds no behaviour.
 */
#include "game/devices/ItemsSpawner.h"

#include "engine/scene/Registry.h"
#include "game/devices/DrawerController.h"

HW_COMPONENT(ItemsSpawner) {
  t.Field("itemsToSpawn", &ItemsSpawner::itemsToSpawn).Field("drawers", &ItemsSpawner::drawers);
}
