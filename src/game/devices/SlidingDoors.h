#pragma once
// The powered sliding doors between the basement corridor and the lift hall. Walking into
// their trigger works them (walking out works them again: doors left open close behind the
// player); they open only while the generator runs, which unlocks them. Their lock is as
// authored until then and is never stored. No sound, noise or navigation obstacle of their own.
#include "game/devices/DoorController.h"

namespace hw {
class ClipAnimation;
}

class SlidingDoors : public DoorController {
 public:
  hw::Transform* l_door = nullptr;  // child "Door_L"
  hw::Transform* r_door = nullptr;  // child "Door_R"
  hw::ClipAnimation* _animation = nullptr;

  void OpenCloseDoor(bool exit) override;
  void ActivateObj() { locked = false; }
  void DeactivateObj() { locked = true; }
  void NeedStartGenerator();
  // Nothing targets them: the trigger works them.
  bool InteractClick(bool) override { return false; }

  void OnCreate() override;
  void OnStart() override;
  void OnTriggerEnter(hw::Collider* other) override;
  void OnTriggerExit(hw::Collider* other) override;

 private:
  hw::Task OpenSliding();
  hw::Task CloseSliding();

  int playerColliders_ = 0;  // the player's colliders inside the trigger
};
