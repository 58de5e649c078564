/*
 * Keeps an item's charge and its charged flag in step, and applies its state to a transform and a
 * rigid body that may both be missing.
 */
#include "game/inventory/InventoryItem.h"

#include <algorithm>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"
#include "game/player/I_UsedObject.h"
#include "game/player/PlayerRaycaster.h"

void InventoryItem::ChargeLevel(float v) {
  // Anything at or below empty is empty; a charger never overfills.
  chargeLevel = std::clamp(v, 0.0f, 1.0f);
  // Taken from the clamped value: -0.2 stores 0 and clears the flag, 1.4 stores 1 and sets it.
  charged = chargeLevel > 0.0f;
}

bool InventoryItem::RigidBodyDisabled() const { return rigidBody && rigidBody->IsKinematic(); }

void InventoryItem::RigidBodyDisabled(bool on) {
  if (rigidBody) rigidBody->SetKinematic(on);
}

void InventoryItem::Use() {
  if (!usable) return;
  if (I_UsedObject* target = PlayerRaycaster::usedObject) target->UsedProcess();
}

void InventoryItem::HandPlaced(hw::Transform* parent) {
  if (!itemTransform) return;
  itemTransform->SetParent(parent, false);
  itemTransform->SetLocalPosition(localPositionInHands);
  itemTransform->SetLocalEulerAngles(localAnglesInHands);
}

void InventoryItem::DisableKinematicCheck() {
  if (!kinematicOnStart || !itemTransform) return;
  // The tolerance ignores small shifts: moved by 0.05 the item stays frozen, by 0.3 it is
  // released.
  if (glm::distance(itemTransform->Position(), newGamePosition) > 0.1f) RigidBodyDisabled(false);
}
