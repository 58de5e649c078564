#pragma once
// The alarm button in the generator room: it works only while the generator runs. Raising the
// alarm calls for help (the quest "CallForHelp" ends) and lets the shelter's code panel work;
// once raised it stays raised for the rest of the game ("AlarmEnabled" in the store).
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "game/player/I_UsedObject.h"

class GeneratorController;

class AlarmButtonController : public hw::Component, public I_UsedObject {
 public:
  GeneratorController* generatorController = nullptr;  // default: on "PRP_Generator_only"
  static inline hw::Static<bool> alarmEnabled{"AlarmButtonController.alarmEnabled", false};

  void UsedProcess() override {}
  void UsedProcessFromInteract() override;
  void OnStart() override;
};
