/*
 * Raises the down-button event when the player interacts while this button is the raycaster's
 * current target.
 */
#include "game/devices/ElevatorDownButton.h"

#include "engine/scene/Registry.h"
#include "game/player/M_UIElementsController.h"
#include "game/player/PlayerRaycaster.h"

HW_COMPONENT(ElevatorDownButton) {
  hw::RegisterEvent("ElevatorDownButton.ElevatorDownButtonClick", &ElevatorDownButton::ElevatorDownButtonClick);
}

void ElevatorDownButton::OnCreate() { SubscribeWhileEnabled(M_UIElementsController::interactWithUsedObj, &ElevatorDownButton::Interact); }

void ElevatorDownButton::Interact() {
  // The interact event does not say what was aimed at, so the target is compared.
  if (PlayerRaycaster::usedObject.Get() != static_cast<I_UsedObject*>(this)) return;
  ElevatorDownButtonClick.Raise();
}
