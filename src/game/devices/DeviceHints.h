#pragma once
// The pop-ups the tool devices answer with: a tap by hand asks for a tool (and starts the quest
// that says so), the wrong tool is refused.
#include "game/player/M_UIElementsController.h"
#include "game/story/StoryLineHelper.h"
#include "game/text/PopUpMassages.h"

namespace device_hints {

inline void SuitableItem() {
  if (M_UIElementsController* hud = M_UIElementsController::Instance)
    hud->ShowPopUp(PopUpMassages::Find("SuitableItem"), 3.0f);
  if (StoryLineHelper* story = StoryLineHelper::Instance) story->StartQuest("SuitableItem", false);
}

inline void WrongKey() {
  if (M_UIElementsController* hud = M_UIElementsController::Instance)
    hud->ShowPopUp(PopUpMassages::Find("WrongKey"), 2.0f);
}

}  // namespace device_hints
