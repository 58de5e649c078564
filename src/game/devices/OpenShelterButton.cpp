/*
 * Passes an interact tap on to a door component, either the one assigned in the scene or one
 * looked up at start.
 */
#include "game/devices/OpenShelterButton.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "game/devices/DoorController.h"

HW_COMPONENT(OpenShelterButton) {
  t.Field("doorForOpen", &OpenShelterButton::doorForOpen)
      .Method("UsedProcessFromInteract", &OpenShelterButton::UsedProcessFromInteract);
}

void OpenShelterButton::OnStart() {
  // An assigned door wins over the lookup.
  if (doorForOpen) return;
  if (hw::Transform* parent = transform->Parent())
    if (hw::Transform* plate = parent->Find("CodePlate")) doorForOpen = plate->gameObject->GetComponent<DoorController>();
}

void OpenShelterButton::UsedProcessFromInteract() {
  // Only a closed door is acted on, so a second tap does not shut it.
  if (doorForOpen && doorForOpen->closed) doorForOpen->OpenCloseDoor(false);
}
