/*
 * Runs a light from a battery that is itself an inventory item. Use toggles the light and starts
 * or stops a task that drains the battery frame by frame. Reload either re-arms the battery inside
 * or exchanges it, and PlaceBattery is the common end of both a swap and a loaded game. The
 * flashlight holds only pointers to the two item records, its own and the battery's, and sets the
 * charged flag on its own record to follow the battery.
 */
#include "game/inventory/Flashlight.h"

#include "engine/render/Light.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"
#include "game/inventory/EditorInventoryItem.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/InventorySlot.h"
#include "game/inventory/M_Inventory.h"
#include "game/player/M_UIElementsController.h"

// A friend of Flashlight, so it can register private members such as dischargeCoef. With no
// battery inside, chargeLevel reads -1, which sets that apart from an empty battery at 0.
struct FlashlightFields {
  static void Describe(hw::TypeBuilder<Flashlight>& t) {
    t.Field("_light", &Flashlight::_light)
        .Field("batteryPlace", &Flashlight::batteryPlace)
        .Field("dischargeCoef", &Flashlight::dischargeCoef)
        .Expose("batteryInserteded", &Flashlight::batteryInserteded)
        .ExposeGetter("lightOn", [](const Flashlight& f) { return f.LightOn(); })
        .ExposeGetter("intensity", [](const Flashlight& f) { return f._light ? double(f._light->intensity) : 0.0; })
        .ExposeGetter("startIntensity", [](const Flashlight& f) { return double(f.startIntensivity); })
        .ExposeGetter("chargeLevel", [](const Flashlight& f) { return f.battery ? double(f.battery->ChargeLevel()) : -1.0; })
        .ExposeGetter("batteryName", [](const Flashlight& f) {
          return f.battery && f.battery->itemTransform ? f.battery->itemTransform->gameObject->name : std::string();
        });
  }
};

HW_COMPONENT(Flashlight) { FlashlightFields::Describe(t); }

void Flashlight::OnCreate() {
  if (EditorInventoryItem* e = GetComponent<EditorInventoryItem>()) attachedItem = &e->inventoryItem;
  powerElementType = InventoryObjType::Battery;
  if (!_light) _light = gameObject->GetComponentInChildren<hw::Light>(true);
  if (_light) {
    // Remembered because draining lowers the light's own intensity.
    startIntensivity = _light->intensity;
    _light->SetEnabled(false);
  }
  if (!batteryPlace) batteryPlace = transform->FindDeep("BatteryPlace");
  // Falls back to the flashlight itself, so PlaceBattery has a parent to attach to.
  if (!batteryPlace) batteryPlace = transform;
}

bool Flashlight::Charged() const { return attachedItem && attachedItem->charged; }
void Flashlight::Charged(bool on) {
  if (attachedItem) attachedItem->charged = on;
}

bool Flashlight::LightOn() const { return _light && _light->Enabled(); }

void Flashlight::DisableLight() {
  if (LightOn()) Use();
}

void Flashlight::Use() {
  if (!batteryInserteded || !battery || !battery->charged) {
    Charged(false);
    return;
  }
  if (!_light) return;
  if (!_light->Enabled()) {
    _light->SetEnabled(true);
    // The handle is kept so that switching off can stop the drain.
    lightOnCor = StartTask(DischargeCor(), "LightOnCor");
    return;
  }
  _light->SetEnabled(false);
  // The drain loop does not look at the light, so without this the battery would go on emptying in
  // the dark.
  StopTask(lightOnCor);
  if (M_Inventory* inv = M_Inventory::Instance) inv->SaveInventory();
}

hw::Task Flashlight::DischargeCor() {
  // A battery with some life left lights at full strength again; a low one stays dim.
  if (battery->ChargeLevel() >= 0.3f) _light->intensity = startIntensivity;
  // Ends when the charge reaches 0 or the battery is taken out.
  while (battery && battery->ChargeLevel() > 0.0f) {
    const float dt = hw::Time::deltaTime;
    battery->ChargeLevel(battery->ChargeLevel() - dischargeCoef * dt);
    // Below 0.3 the light fades six times as fast as the charge falls, down to about a third of
    // its start. From intensity 1 at 0.01 charge per second it loses 0.06 per second and levels
    // off after about 11 seconds.
    if (battery->ChargeLevel() < 0.3f && _light->intensity > 0.33f * startIntensivity)
      _light->intensity -= 6.0f * dischargeCoef * dt;
    co_await hw::NextFrame();
  }
  if (M_UIElementsController* hud = M_UIElementsController::Instance)
    hud->UseGrabButtonChangeSprite(UseGrabSpriteSelection::Reload);
  Charged(false);
  _light->SetEnabled(false);
  // The exact comparison works because the setter clamps the charge to 0.
  if (battery && battery->ChargeLevel() == 0.0f) battery->charged = false;
  if (M_Inventory* inv = M_Inventory::Instance) inv->SaveInventory();
}

void Flashlight::PlaceBattery(InventoryItem* b) {
  // The battery must not be null; both callers check this.
  battery = b;
  if (attachedItem) b->usedInObjID = attachedItem->ID;
  if (hw::Transform* t = b->itemTransform) {
    t->SetParent(batteryPlace, false);
    t->SetLocalPosition(glm::vec3(0.0f));
    t->SetLocalRotation(batteryPlace->LocalRotation());
    // The battery is hidden while inside but stays a child of its place.
    t->gameObject->SetActive(false);
  }
  b->RigidBodyDisabled(true);
  batteryInserteded = true;
  Charged(b->charged);
}

void Flashlight::ReloadFromLoad(InventoryItem* newBattery) {
  if (newBattery) PlaceBattery(newBattery);
}

void Flashlight::Reload() {
  if (batteryInserteded && battery && battery->ChargeLevel() > 0.0f) {
    // Charged again inside (the universal charger): only re-armed.
    battery->charged = true;
    Charged(true);
    return;
  }
  M_Inventory* inv = M_Inventory::Instance;
  if (!inv) return;
  InventoryItem* replacement = nullptr;
  // Looks through stacks only. The first item's type stands for the whole stack, and the first
  // charged battery in slot order wins.
  for (const InventorySlot* slot : inv->inventorySlots) {
    if (!slot || slot->collectableObjects.empty() || !slot->collectableObjects.front()) continue;
    if (slot->collectableObjects.front()->type != powerElementType) continue;
    for (InventoryItem* b : slot->collectableObjects)
      if (b->charged) {
        replacement = b;
        break;
      }
    if (replacement) break;
  }
  // With no charged battery in the bag, the old one stays inside.
  if (!replacement) return;
  // The replacement leaves the bag before the spent battery goes back in.
  inv->DeleteItemFromInventory(replacement, batteryPlace, false);
  if (attachedItem) replacement->usedInObjID = attachedItem->ID;
  if (batteryInserteded && battery) {
    // The spent one goes back into the bag.
    InventoryItem* spent = battery;
    battery = nullptr;
    spent->usedInObjID.clear();
    inv->AddToInventory(spent, false);
  }
  PlaceBattery(replacement);
  hw::Log("Battery Reloaded");
}
