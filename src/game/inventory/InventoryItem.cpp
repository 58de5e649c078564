#include "game/inventory/InventoryItem.h"

#include <algorithm>

#include "game/player/I_UsedObject.h"
#include "game/player/PlayerRaycaster.h"

void InventoryItem::ChargeLevel(float v) {
  // Anything at or below empty is empty; a charger never overfills.
  chargeLevel = std::clamp(v, 0.0f, 1.0f);
  charged = chargeLevel > 0.0f;
}

void InventoryItem::Use() {
  if (!usable) return;
  if (I_UsedObject* target = PlayerRaycaster::usedObject) target->UsedProcess();
}
