#pragma once
// The flashlight item's own script: its light, switched on and off by the grab/use button,
// and the battery inside. Only what the inventory needs so far: the battery's charge running
// down and the charger come with the flashlight's own work.
#include "engine/scene/Component.h"
#include "game/inventory/I_ItemController.h"

namespace hw {
class Light;
}
class InventoryItem;

class Flashlight : public hw::Component, public I_ItemController {
 public:
  hw::Light* light = nullptr;        // default: the first light below the flashlight
  InventoryItem* battery = nullptr;  // the battery inside, if any
  bool batteryInserteded = false;

  // Switches the light (only with a charged battery inside).
  void Use() override;
  // A battery from the inventory into the flashlight, when it has none that is charged.
  void Reload() override;
  I_ItemController* GetThisController() override { return this; }
  void DisableLight();
  // The battery of a loaded game back inside.
  void ReloadFromLoad(InventoryItem* b);

  void OnCreate() override;

 private:
  InventoryItem* OwnItem() const;
  void Insert(InventoryItem* b);
};
