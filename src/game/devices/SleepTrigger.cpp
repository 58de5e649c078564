/*
 * Publishes, through class-level state, the seat whose trigger the neighbour is in. OnStart
 * resolves this place's own sit point and obstacle from its parent; Enter copies the point to the
 * shared state and Exit clears it. Because that state is shared by all instances, a destroyed
 * trigger has to withdraw itself from it.
 */
#include "game/devices/SleepTrigger.h"

#include "engine/navigation/NavMeshObstacle.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/system/Log.h"
#include "game/enemy/AI_Enemy_Controller.h"

HW_COMPONENT(SleepTrigger) {
  t.Field("sleepPlace", &SleepTrigger::sleepPlace).Field("interactObj", &SleepTrigger::interactObj);
}

namespace {
// The collider must sit on the controller's own object; one on a child object does not match.
bool IsNeighbour(hw::Collider* c) {
  return c && AI_Enemy_Controller::Instance && c->gameObject == AI_Enemy_Controller::Instance->gameObject;
}
}  // namespace

void SleepTrigger::OnStart() {
  hw::Transform* parent = transform->Parent();
  if (parent) {
    thisSleepPoint = parent->Find("SleepPoint");
    obstacle = parent->gameObject->GetComponent<hw::NavMeshObstacle>();
  }
  // Without a parent or a "SleepPoint" under it, the trigger's own position serves.
  if (!thisSleepPoint) thisSleepPoint = transform;
  if (interactObj) interactObj->SetActive(false);
  AddDestroyHook([this] {
    // Another trigger may be current by now, and its state must survive this one's destruction.
    if (currentSleepTrigger == this) {
      currentSleepTrigger = nullptr;
      sleepPoint = nullptr;
      onSleepZone = false;
    }
  });
}

void SleepTrigger::OnTriggerEnter(hw::Collider* other) {
  if (IsNeighbour(other)) Enter();
}

void SleepTrigger::OnTriggerExit(hw::Collider* other) {
  if (IsNeighbour(other)) Exit();
}

void SleepTrigger::Enter() {
  onSleepZone = true;
  sleepPoint = thisSleepPoint ? thisSleepPoint : transform;
  // The obstacle is off while he is here and comes back in Exit.
  if (obstacle) obstacle->SetEnabled(false);
  currentSleepTrigger = this;
  hw::Log("EnterSleepZone");
}

void SleepTrigger::Exit() {
  onSleepZone = false;
  sleepPoint = nullptr;
  if (obstacle) obstacle->SetEnabled(true);
  if (currentSleepTrigger == this) currentSleepTrigger = nullptr;
  hw::Log("ExitSleepZone");
}
