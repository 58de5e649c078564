#include "game/car/CarAIController.h"

#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/system/Log.h"
#include "game/devices/DoorController.h"
#include "game/player/M_UIElementsController.h"
#include "game/story/GlobalSettings.h"
#include "game/story/StoryLineHelper.h"
#include "game/text/PopUpMassages.h"

HW_COMPONENT(CarAIController) {
  t.Field("playerPos", &CarAIController::playerPos)
      .Field("keyPlace", &CarAIController::keyPlace)
      .Field("openedDoor", &CarAIController::openedDoor)
      .Field("trunk", &CarAIController::trunk)
      .Field("arrivalSeconds", &CarAIController::arrivalSeconds)
      .Range(0.0, 60.0);
  hw::RegisterEvent("CarAIController.ArrivedCompleteEvent", &CarAIController::ArrivedCompleteEvent);
}

namespace {

hw::Transform* ChildNamed(hw::Transform* root, std::string_view name) {
  if (!root) return nullptr;
  for (hw::Transform* c : root->Children())
    if (c->gameObject->name == name) return c;
  return nullptr;
}

}  // namespace

void CarAIController::OnCreate() {
  // Resolved at creation: the quest line puts the key at keyPlace before the first frame.
  _carTransform = ChildNamed(transform, "Car");
  if (!playerPos) playerPos = ChildNamed(_carTransform, "playerPos");
  if (!keyPlace) keyPlace = ChildNamed(_carTransform, "KeyPlace");
  _exitPoint = ChildNamed(_carTransform, "ExitPoint");
  if (!openedDoor)
    if (hw::Transform* d = ChildNamed(_carTransform, "door_R")) openedDoor = d->gameObject->GetComponent<DoorController>();
  if (!trunk && _carTransform) {
    std::vector<DoorController*> doors;
    _carTransform->gameObject->GetComponentsInChildren<DoorController>(doors, true);
    for (DoorController* d : doors)
      if (d->gameObject->name == "car_trunk") trunk = d;
  }
}

void CarAIController::OnStart() {
  // A continued game has had its arrival.
  if (!GlobalSettings::GetNewGame()) completeArrived = true;
}

void CarAIController::StartArrivalQuest() {
  if (completeArrived) return;
  hw::Log("Arrival Quest Started!!!");
  StartTask(ArrivalQuest(), "ArrivalQuest");
}

hw::Task CarAIController::ArrivalQuest() {
  co_await hw::Seconds(arrivalSeconds);
  ArrivedCompleteEvent.Raise();
  if (StoryLineHelper* story = StoryLineHelper::Instance) {
    story->FinishQuest("Arrival");
    story->StartQuest("CarQuest", false);
    story->StartQuest("OpenYourHome", false);
  }
  if (M_UIElementsController* hud = M_UIElementsController::Instance)
    hud->ShowPopUp(PopUpMassages::Find("HelpButtonHint"), 4.0f);
  GlobalSettings::SetNewGame(false);
}
