#include "game/devices/OpenLockDoorFromAnotherObj.h"

#include "engine/scene/Registry.h"
#include "game/devices/DoorController.h"
#include "game/player/M_UIElementsController.h"
#include "game/player/PlayerRaycaster.h"

HW_COMPONENT(OpenLockDoorFromAnotherObj) {
  t.Field("controllableDoor", &OpenLockDoorFromAnotherObj::controllableDoor)
      .Method("UseGrabButtonClick", &OpenLockDoorFromAnotherObj::UseGrabButtonClick);
}

void OpenLockDoorFromAnotherObj::OnEnable() {
  M_UIElementsController::useGrabButtonClick.Subscribe(this, &OpenLockDoorFromAnotherObj::UseGrabButtonClick);
}

void OpenLockDoorFromAnotherObj::OnDisable() {
  M_UIElementsController::useGrabButtonClick.Unsubscribe(this, &OpenLockDoorFromAnotherObj::UseGrabButtonClick);
}

void OpenLockDoorFromAnotherObj::UseGrabButtonClick() {
  if (PlayerRaycaster::objOnTarget != gameObject || !controllableDoor) return;
  controllableDoor->locked = false;
}
