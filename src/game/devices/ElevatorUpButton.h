#pragma once
// The cabin's "up" button. A tap while it is the player's target
// raises its event, which the elevator hears while it is powered.
#include "engine/tasks/Event.h"
#include "engine/scene/Component.h"
#include "game/player/I_UsedObject.h"

class ElevatorUpButton : public hw::Component, public I_UsedObject {
 public:
  static inline hw::Event<> ElevatorUpButtonClick;

  void UsedProcess() override {}
  void OnCreate() override;

 private:
  void Interact();
};
