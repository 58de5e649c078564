#pragma once
// The story's trigger volumes answer to the player's own capsule only: not to what the player
// carries or throws, nor to the neighbour.
#include "engine/physics/Collider.h"
#include "game/player/M_FPSController.h"

inline bool IsPlayersOwnCollider(const hw::Collider* other) {
  const M_FPSController* player = M_FPSController::Instance;
  return other && player && other->gameObject == player->gameObject;
}
