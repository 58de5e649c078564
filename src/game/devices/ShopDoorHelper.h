#pragma once
// The shop's rear door opens to the player only while they are inside the shop: a trigger
// volume that unlocks its child door "Door_Rear" on entry and locks it on exit. Nothing is
// stored, so the door comes back with its authored lock.
#include "engine/scene/Component.h"

class DoorController;

class ShopDoorHelper : public hw::Component {
 public:
  DoorController* controlledDoor = nullptr;

  void OnStart() override;
  void OnTriggerEnter(hw::Collider* other) override;
  void OnTriggerExit(hw::Collider* other) override;
};
