#pragma once
// The flashlight item's own script: its spot light, switched on and off by the grab/use
// button, and the battery inside, which runs down while the light is on (dimming when low) and
// is swapped for a charged one from the inventory once it is empty.
#include "engine/scene/Component.h"
#include "engine/tasks/Task.h"
#include "game/inventory/I_ItemController.h"
#include "game/story/InventoryObjType.h"

namespace hw {
class Light;
class Transform;
}  // namespace hw
class InventoryItem;

class Flashlight : public hw::Component, public I_ItemController {
 public:
  InventoryObjType powerElementType = InventoryObjType::Battery;
  bool batteryInserteded = false;
  InventoryItem* battery = nullptr;  // the battery inside, if any
  hw::Light* _light = nullptr;       // default: the first light on or below the flashlight
  hw::Transform* batteryPlace = nullptr;  // child "BatteryPlace"; the battery sits there

  // The flashlight item's own charged flag: whether the use button lights it or reloads.
  bool Charged() const;
  void Charged(bool on);

  // On or off, with a charged battery inside; otherwise the next press reloads.
  void Use() override;
  // Re-arms a battery that still has charge, else swaps in the first charged one of the bag.
  void Reload() override;
  I_ItemController* GetThisController() override { return this; }
  // Off if it is on (going back into the inventory or the bag).
  void DisableLight();
  // The battery of a loaded game back inside.
  void ReloadFromLoad(InventoryItem* newBattery);

  bool LightOn() const;
  float StartIntensity() const { return startIntensivity; }

  void OnCreate() override;

 private:
  float dischargeCoef = 0.01f;  // charge per second lit: a full battery lasts 100 s
  InventoryItem* attachedItem = nullptr;
  hw::TaskHandle lightOnCor;
  float startIntensivity = 1.0f;

  hw::Task DischargeCor();
  void PlaceBattery(InventoryItem* b);

  friend struct FlashlightFields;
};
