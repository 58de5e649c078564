/*
 * Ends the story when the player's own collider enters during "RiseUp", through the HUD's final
 * screen and a flag on the enemy.
 */
#include "game/story/PoliceZoneHelper.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/player/M_UIElementsController.h"
#include "game/story/FinalScreenHelper.h"
#include "game/story/PlayerCollider.h"
#include "game/story/StoryLineHelper.h"

HW_COMPONENT(PoliceZoneHelper) { t.Method("Activate", &PoliceZoneHelper::Activate); }

void PoliceZoneHelper::Activate() { gameObject->SetActive(true); }

void PoliceZoneHelper::OnTriggerEnter(hw::Collider* other) {
  if (!IsPlayersOwnCollider(other)) return;
  StoryLineHelper* story = StoryLineHelper::Instance;
  if (!story || !story->IsInActiveQuests("RiseUp")) return;
  // The screen and the enemy are handled apart, so a missing HUD does not stop the enemy's
  // detection from being switched off.
  if (M_UIElementsController* hud = M_UIElementsController::Instance)
    if (hud->finalScreen) hud->finalScreen->gameObject->SetActive(true);
  if (AI_Enemy_Controller* enemy = AI_Enemy_Controller::Instance) enemy->playerDetectDisable = true;
}
