/*
 * Moves the quest line on at an interact tap, but only while one of the two quests is active. With
 * the second quest already running a tap passes the check again, so the hint can be shown again.
 */
#include "game/devices/InteractWithMissing.h"

#include "engine/scene/Registry.h"
#include "game/player/M_UIElementsController.h"
#include "game/story/StoryLineHelper.h"
#include "game/text/PopUpMassages.h"

HW_COMPONENT(InteractWithMissing) { t.Method("UsedProcessFromInteract", &InteractWithMissing::UsedProcessFromInteract); }

void InteractWithMissing::UsedProcessFromInteract() {
  StoryLineHelper* story = StoryLineHelper::Instance;
  if (!story) return;
  if (!story->IsInActiveQuests("WhereChildren") && !story->IsInActiveQuests("MissingInfo")) return;
  story->FinishQuest("WhereChildren");
  story->StartQuest("MissingInfo", false);
  if (M_UIElementsController* hud = M_UIElementsController::Instance) {
    hud->HidePopUpFast();
    hud->ShowPopUp(PopUpMassages::Find("Missing?"), 7.0f);
  }
}
