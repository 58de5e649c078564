#include "game/enemy/AI_Enemy_Controller.h"

#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "game/player/HidePlace.h"

HW_COMPONENT(AI_Enemy_Controller) {
  t.Field("agent", &AI_Enemy_Controller::agent);
  hw::RegisterEvent("AI_Enemy_Controller.catchUPEvent", &AI_Enemy_Controller::catchUPEvent);
  hw::RegisterEvent("AI_Enemy_Controller.catchUPFinishEvent", &AI_Enemy_Controller::catchUPFinishEvent);
  hw::RegisterStatic("AI_Enemy_Controller.currentHidePlace", &AI_Enemy_Controller::currentHidePlace);
}

void AI_Enemy_Controller::OnCreate() {
  if (!hw::ClaimInstance(Instance, this, [] { currentHidePlace = nullptr; })) return;
  if (!agent) agent = GetComponent<hw::NavMeshAgent>();
}
