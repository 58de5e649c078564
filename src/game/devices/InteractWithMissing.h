#pragma once
// The playground's notice board with the missing children: inspected while the player wonders
// where everyone is, it turns that search into the hunt for news of the missing.
#include "engine/scene/Component.h"
#include "game/player/I_UsedObject.h"

class InteractWithMissing : public hw::Component, public I_UsedObject {
 public:
  void UsedProcess() override {}
  void UsedProcessFromInteract() override;
};
