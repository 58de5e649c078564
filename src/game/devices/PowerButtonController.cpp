/*
 * Keeps one power flag and copies it to everything it feeds on each tap. OnStart finds the targets
 * by name or type and switches the lights and the elevator off to match the flag's initial false.
 * A target that was not found stays null and is skipped.
 */
#include "game/devices/PowerButtonController.h"

#include "engine/render/Light.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "game/devices/DoorController.h"
#include "game/devices/LiftController.h"

HW_COMPONENT(PowerButtonController) {
  t.Field("doorForLock", &PowerButtonController::doorForLock)
      .Expose("controlledDoor", &PowerButtonController::controlledDoor)
      .ExposeGetter("p_enabled", [](const PowerButtonController& p) { return p.PowerOn(); })
      // What the power reached, for scripted play: the lights and the elevator switched on.
      .ExposeGetter("lightsOn", [](const PowerButtonController& p) {
        // Both lights must exist: if one is missing, lightsOn and lightsOff are both false.
        return p.controlledLight && p.controlledLight->Enabled() && p.controlledLight_1 && p.controlledLight_1->Enabled();
      })
      .ExposeGetter("lightsOff", [](const PowerButtonController& p) {
        return p.controlledLight && !p.controlledLight->Enabled() && p.controlledLight_1 && !p.controlledLight_1->Enabled();
      })
      .ExposeGetter("liftEnabled", [](const PowerButtonController& p) {
        return p.liftController && p.liftController->Enabled();
      })
      .Method("UsedProcessFromInteract", &PowerButtonController::UsedProcessFromInteract);
}

namespace {
template <class T> T* On(const char* name) {
  hw::GameObject* g = hw::GameObject::Find(name);
  return g ? g->GetComponent<T>() : nullptr;
}
}  // namespace

void PowerButtonController::OnStart() {
  // The door's lock is not touched here, so it stays as authored until the first tap.
  controlledDoor = On<DoorController>("FG_BM_Cage_Door_Shape");
  controlledLight = On<hw::Light>("StorageLight");
  controlledLight_1 = On<hw::Light>("StorageLight_1");
  for (hw::Light* l : {controlledLight, controlledLight_1})
    if (l) l->SetEnabled(false);
  liftController = hw::GameObject::FindObjectOfType<LiftController>();
  // Disabling the elevator turns its lamp off and keeps it from hearing its call, up and down
  // buttons.
  if (liftController) liftController->SetEnabled(false);
}

void PowerButtonController::UsedProcessFromInteract() {
  p_enabled = !p_enabled;
  // The lock is the inverse of the power, so switching off locks the door again however it was
  // unlocked.
  if (controlledDoor) controlledDoor->locked = !p_enabled;
  for (hw::Light* l : {controlledLight, controlledLight_1})
    if (l) l->SetEnabled(p_enabled);
  if (liftController) liftController->SetEnabled(p_enabled);
  // Set last, so a door assigned here that is also the controlled one ends up locked.
  if (doorForLock) doorForLock->locked = true;
}
