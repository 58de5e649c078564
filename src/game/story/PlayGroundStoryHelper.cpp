/*
 * Moves the quest line on when the player's own collider enters while the playground quest is
 * active, and does nothing in other cases.
 */
#include "game/story/PlayGroundStoryHelper.h"

#include "engine/scene/Registry.h"
#include "game/player/M_UIElementsController.h"
#include "game/story/PlayerCollider.h"
#include "game/story/StoryLineHelper.h"
#include "game/text/PopUpMassages.h"

HW_COMPONENT(PlayGroundStoryHelper) {}

void PlayGroundStoryHelper::OnTriggerEnter(hw::Collider* other) {
  if (!IsPlayersOwnCollider(other)) return;
  StoryLineHelper* story = StoryLineHelper::Instance;
  // Before the house door was opened the friends are not expected yet: nothing happens.
  if (!story || !story->IsInActiveQuests("FindFriendsAtThePlayground")) return;
  story->FinishQuest("FindFriendsAtThePlayground");
  story->StartQuest("WhereChildren", false);
  // The HUD is optional: without one both quest changes still happen and just the pop-up is
  // skipped.
  if (M_UIElementsController* hud = M_UIElementsController::Instance) hud->ShowPopUp(PopUpMassages::Find("Strange"), 5.0f);
}
