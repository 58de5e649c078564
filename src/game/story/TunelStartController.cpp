/*
 * Makes a standing player crouch on entering the trigger; the crouch test keeps CrouchOnOff from
 * reaching a player already crouching.
 */
#include "game/story/TunelStartController.h"

#include "engine/scene/Registry.h"
#include "game/player/M_FPSController.h"
#include "game/story/PlayerCollider.h"

HW_COMPONENT(TunelStartController) {}

void TunelStartController::OnTriggerEnter(hw::Collider* other) {
  if (!IsPlayersOwnCollider(other)) return;
  M_FPSController* player = M_FPSController::Instance;
  if (!player->crouch) player->CrouchOnOff();
}
