/*
 * Turns the player's shared interact event into a call-button click, but only while this button is
 * the raycaster's target.
 */
#include "game/devices/ElevatorCallButton.h"

#include "engine/system/Log.h"
#include "engine/scene/Registry.h"
#include "game/player/M_UIElementsController.h"
#include "game/player/PlayerRaycaster.h"

HW_COMPONENT(ElevatorCallButton) {
  hw::RegisterEvent("ElevatorCallButton.ElevatorCallButtonClick", &ElevatorCallButton::ElevatorCallButtonClick);
}

void ElevatorCallButton::OnCreate() { SubscribeWhileEnabled(M_UIElementsController::interactWithUsedObj, &ElevatorCallButton::Interact); }

void ElevatorCallButton::Interact() {
  // Presses aimed at another object arrive here too and are dropped.
  if (PlayerRaycaster::usedObject.Get() != static_cast<I_UsedObject*>(this)) return;
  hw::Log("Elevator Called");
  ElevatorCallButtonClick.Raise();
}
