#pragma once
// The button beside the shelter's code panel: a tap opens the panel, on the panel's own terms
// (the alarm must be on and the code entered).
#include "engine/scene/Component.h"
#include "game/player/I_UsedObject.h"

class DoorController;

class OpenShelterButton : public hw::Component, public I_UsedObject {
 public:
  DoorController* doorForOpen = nullptr;  // default: the door on the sibling "CodePlate"

  void UsedProcess() override {}
  void UsedProcessFromInteract() override;
  void OnStart() override;
};
