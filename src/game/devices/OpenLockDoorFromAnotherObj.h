#pragma once
// A usable button object that unlocks a door elsewhere: the use button while the player
// looks at it. The unlock is not stored: an authored-locked door is locked again next run.
#include "engine/scene/Component.h"
#include "game/player/Interactable.h"

class DoorController;

class OpenLockDoorFromAnotherObj : public hw::Component, public Interactable {
 public:
  DoorController* controllableDoor = nullptr;

  // The grab/use click while this button is the target.
  void UseGrabClick() override;
};
