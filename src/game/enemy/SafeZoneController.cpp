#include "game/enemy/SafeZoneController.h"

#include "engine/physics/Collider.h"
#include "engine/scene/Registry.h"
#include "game/player/M_FPSController.h"

HW_COMPONENT(SafeZoneController) {}

namespace {
// Only the player's own capsule counts, not what they carry or throw.
bool IsPlayer(const hw::Collider* other) {
  const M_FPSController* p = M_FPSController::Instance;
  return other && p && other->gameObject == p->gameObject;
}
}  // namespace

void SafeZoneController::OnTriggerEnter(hw::Collider* other) {
  if (IsPlayer(other)) onSafeZone = true;
}

void SafeZoneController::OnTriggerExit(hw::Collider* other) {
  if (IsPlayer(other)) onSafeZone = false;
}
