#pragma once
// The car that brings the player home at the start of a new game. This first form parks at the
// house from the start: the arrival ends after a short pause with the player standing beside
// it, which finishes "Arrival" and starts "CarQuest" and "OpenYourHome". The drive along its
// way points, the seat and the drive away come with the car itself.
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "engine/tasks/Event.h"
#include "engine/tasks/Task.h"

namespace hw {
class Transform;
}
class DoorController;

class CarAIController : public hw::Component {
 public:
  // The arrival is over (the player has the house key, or the game was continued).
  static inline hw::Static<bool> completeArrived{"CarAIController.completeArrived", false};
  // The player got out of the car.
  static inline hw::Event<> ArrivedCompleteEvent;

  hw::Transform* playerPos = nullptr;   // the seat; default: the body's child "playerPos"
  hw::Transform* keyPlace = nullptr;    // where the house key lies; default: the body's child "KeyPlace"
  hw::Transform* _carTransform = nullptr;  // the body, the child "Car"
  hw::Transform* _exitPoint = nullptr;  // where the player stands after getting out
  DoorController* openedDoor = nullptr; // default: the door of the body's child "door_R"
  DoorController* trunk = nullptr;      // default: the door named "car_trunk" below the body
  float arrivalSeconds = 1.0f;          // the pause before the player is out

  // Ignored once the arrival is complete; otherwise starts the arrival.
  void StartArrivalQuest();

  void OnCreate() override;
  void OnStart() override;

 private:
  hw::Task ArrivalQuest();
};
