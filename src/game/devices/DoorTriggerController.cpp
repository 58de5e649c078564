/*
 * Tracks which doorway the enemy is standing in and shuts the door behind him. Entering makes this
 * trigger and its door current in two statics shared by all door triggers and then raises the
 * enter event. Leaving clears them only if this trigger still owns them. The player merely sets a
 * flag on the trigger.
 */
#include "game/devices/DoorTriggerController.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "game/devices/DoorController.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/player/M_FPSController.h"

HW_COMPONENT(DoorTriggerController) {
  t.Expose("playerInThisTrigger", &DoorTriggerController::playerInThisTrigger);
  hw::RegisterEvent("DoorTriggerController.enterInDoorTrigger", &DoorTriggerController::enterInDoorTrigger);
  hw::RegisterEvent("DoorTriggerController.exitFromDoorTrigger", &DoorTriggerController::exitFromDoorTrigger);
}

hw::Static<DoorController*> DoorTriggerController::currentDoorController{"DoorTriggerController.currentDoorController",
                                                                        nullptr};
hw::Static<DoorTriggerController*> DoorTriggerController::currentDoorTriggerCOntroller{
    "DoorTriggerController.currentDoorTriggerCOntroller", nullptr};

namespace {
bool BelongsTo(const hw::Collider* c, const hw::Component* owner) {
  // The collider may sit on a child of the character, so ancestry is tested. With no player or
  // enemy present the answer is false.
  return c && owner && c->transform->IsChildOf(owner->transform);
}
}  // namespace

bool DoorTriggerController::IsPlayer(const hw::Collider* c) { return BelongsTo(c, M_FPSController::Instance); }
bool DoorTriggerController::IsEnemy(const hw::Collider* c) { return BelongsTo(c, AI_Enemy_Controller::Instance); }

void DoorTriggerController::OnStart() {
  doorController = GetComponent<DoorController>();
}

void DoorTriggerController::OnTriggerEnter(hw::Collider* other) {
  if (IsPlayer(other)) playerInThisTrigger = true;
  if (IsEnemy(other)) {
    currentDoorController = doorController;
    currentDoorTriggerCOntroller = this;
    // Raised after both statics are set, so listeners can read the current door.
    enterInDoorTrigger.Raise();
  }
}

void DoorTriggerController::OnTriggerExit(hw::Collider* other) {
  if (IsPlayer(other)) playerInThisTrigger = false;
  if (!IsEnemy(other)) return;
  // With overlapping triggers he may enter B before leaving A. B is then current, and A's exit
  // must not clear it.
  if (currentDoorTriggerCOntroller == this) {
    currentDoorController = nullptr;
    currentDoorTriggerCOntroller = nullptr;
    exitFromDoorTrigger.Raise();
  }
  // Behind him, whether or not another doorway became current meanwhile.
  if (doorController && !doorController->worked && !doorController->closed) doorController->OpenCloseDoor(true);
}

void DoorTriggerController::OnDestroyed() {
  // A trigger that goes on its own must not stay current.
  if (currentDoorTriggerCOntroller != this) return;
  // Unlike OnTriggerExit, this clears the pair without raising the exit event.
  currentDoorController = nullptr;
  currentDoorTriggerCOntroller = nullptr;
}
