#pragma once
// A usable button object that unlocks a door elsewhere: the use button while the player
// looks at it. The unlock is not stored: an authored-locked door is locked again next run.
#include "engine/scene/Component.h"

class DoorController;

class OpenLockDoorFromAnotherObj : public hw::Component {
 public:
  DoorController* controllableDoor = nullptr;

  void OnEnable() override;
  void OnDisable() override;
  void UseGrabButtonClick();
};
