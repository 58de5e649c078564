#pragma once
// A usable world object. UsedProcess() is the item in hand used on it; the player's item
// operations call it on the targeted PlayerRaycaster::usedObject. Its reaction to the interact
// button is UsedProcessFromInteract(), and its other presses, from Interactable: the HUD
// delivers them to the targeted device only.
#include "game/player/Interactable.h"

class I_UsedObject : public Interactable {
 public:
  virtual void UsedProcess() = 0;

 protected:
  // The usable-object slot forgets an object that goes.
  ~I_UsedObject() override;
};
