/*
 * Clears the lock flag of the assigned door; the door itself is not opened.
 */
#include "game/devices/OpenLockDoorFromAnotherObj.h"

#include "engine/scene/Registry.h"
#include "game/devices/DoorController.h"

HW_COMPONENT(OpenLockDoorFromAnotherObj) {
  // The registered name differs from the method's own.
  t.Field("controllableDoor", &OpenLockDoorFromAnotherObj::controllableDoor)
      .Method("UseGrabButtonClick", &OpenLockDoorFromAnotherObj::UseGrabClick);
}

void OpenLockDoorFromAnotherObj::UseGrabClick() {
  if (controllableDoor) controllableDoor->locked = false;
}
