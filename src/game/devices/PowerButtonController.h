#pragma once
// The power button in the generator room: each tap switches the storage lights, the cage
// door's lock and the elevator. Off at every start; the state is not stored.
#include "engine/scene/Component.h"
#include "game/player/I_UsedObject.h"

namespace hw {
class Light;
}
class DoorController;
class LiftController;

class PowerButtonController : public hw::Component, public I_UsedObject {
 public:
  DoorController* controlledDoor = nullptr;  // the cage door, "FG_BM_Cage_Door_Shape"
  DoorController* doorForLock = nullptr;     // optional: locked on every tap
  hw::Light* controlledLight = nullptr;      // "StorageLight"
  hw::Light* controlledLight_1 = nullptr;    // "StorageLight_1"
  LiftController* liftController = nullptr;  // the elevator, powered with the rest

  bool PowerOn() const { return p_enabled; }

  void UsedProcess() override {}
  void UsedProcessFromInteract() override;
  void OnStart() override;

 private:
  bool p_enabled = false;
};
