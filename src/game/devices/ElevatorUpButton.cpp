/*
 * Raises the up-button event when the player interacts and the raycaster's current target is this
 * button.
 */
#include "game/devices/ElevatorUpButton.h"

#include "engine/scene/Registry.h"
#include "game/player/M_UIElementsController.h"
#include "game/player/PlayerRaycaster.h"

HW_COMPONENT(ElevatorUpButton) {
  hw::RegisterEvent("ElevatorUpButton.ElevatorUpButtonClick", &ElevatorUpButton::ElevatorUpButtonClick);
}

void ElevatorUpButton::OnCreate() { SubscribeWhileEnabled(M_UIElementsController::interactWithUsedObj, &ElevatorUpButton::Interact); }

void ElevatorUpButton::Interact() {
  // Without this check an interaction with any other object would count as a press.
  if (PlayerRaycaster::usedObject.Get() != static_cast<I_UsedObject*>(this)) return;
  ElevatorUpButtonClick.Raise();
}
