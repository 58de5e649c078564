/*
 * Resolves the door once at start, then writes its lock directly as the player's colliders enter
 * and leave the trigger. Other colliders are ignored, and without a door both handlers do nothing.
 */
#include "game/devices/ShopDoorHelper.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "game/devices/DoorController.h"
#include "game/devices/DoorTriggerController.h"

HW_COMPONENT(ShopDoorHelper) { t.Field("controlledDoor", &ShopDoorHelper::controlledDoor); }

void ShopDoorHelper::OnStart() {
  // A door found here replaces the authored one; otherwise the authored reference stays.
  if (hw::Transform* rear = transform->Find("Door_Rear"))
    if (auto* door = rear->gameObject->GetComponent<DoorController>()) controlledDoor = door;
}

void ShopDoorHelper::OnTriggerEnter(hw::Collider* other) {
  if (controlledDoor && DoorTriggerController::IsPlayer(other)) controlledDoor->locked = false;
}

void ShopDoorHelper::OnTriggerExit(hw::Collider* other) {
  if (controlledDoor && DoorTriggerController::IsPlayer(other)) controlledDoor->locked = true;
}
