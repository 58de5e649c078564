/*
 * Removes a device from the targeting and the HUD as it is destroyed, so neither keeps a dangling
 * pointer.
 */
#include "game/player/Interactable.h"

#include "game/player/I_UsedObject.h"
#include "game/player/M_UIElementsController.h"
#include "game/player/PlayerRaycaster.h"

Interactable::~Interactable() {
  PlayerRaycaster::Forget(this);
  if (M_UIElementsController* hud = M_UIElementsController::Instance) hud->Forget(this);
}

I_UsedObject::~I_UsedObject() { PlayerRaycaster::Forget(this); }
