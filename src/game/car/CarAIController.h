#pragma once
// The car that brings the player home at the start of a new game. The player wakes up in its
// passenger seat while it drives along the scene's way points (AICarPoints); near the house it
// brakes, lets the player out and waits, parked, with the house key in its boot, carving
// itself out of the navigation mesh. Once the key is taken it closes and locks the boot and
// drives on to the end of its way, where it switches itself off. A continued game has had its
// arrival: the car is off from the start.
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "engine/tasks/Event.h"
#include "engine/tasks/Task.h"

namespace hw {
class NavMeshAgent;
class NavMeshObstacle;
class Transform;
}  // namespace hw
class AICarPoints;
class DoorController;

class CarAIController : public hw::Component {
 public:
  // The arrival is over (the player has the house key, or the game was continued).
  static inline hw::Static<bool> completeArrived{"CarAIController.completeArrived", false};
  // The player got out of the car.
  static inline hw::Event<> ArrivedCompleteEvent;

  hw::Transform* playerPos = nullptr;      // the seat; default: the body's child "playerPos"
  hw::Transform* keyPlace = nullptr;       // where the house key lies; default: the body's child "KeyPlace"
  float step = 0.0f;                       // the body's pitch-follow rate now, radians per second
  hw::NavMeshAgent* _agent = nullptr;
  hw::Transform* _transform = nullptr;     // the driving object
  hw::Transform* _carTransform = nullptr;  // the body, the child "Car"
  hw::Transform* _exitPoint = nullptr;     // where the player stands after getting out
  DoorController* openedDoor = nullptr;    // default: the door of the body's child "door_R"
  DoorController* trunk = nullptr;         // default: the door named "car_trunk" below the body
  hw::Transform* target = nullptr;         // not used by the arrival
  uint32_t layermask = ~(1u << 8);         // ground for the body's pitch ray (not the player)
  AICarPoints* aiCarPoints = nullptr;
  hw::NavMeshObstacle* meshObstacle = nullptr;

  // Designer-tuned: the braking, the walk out and its pauses.
  float stopDistance = 7.0f;   // from the stop point, where the braking starts
  float braking = 7.0f;        // metres per second squared
  float exitSpeed = 2.0f;      // the player's walk out, metres per second
  float controlDelay = 2.0f;   // seconds at the exit point before the player may move

  // Called by the quest line at the start of a new game; ignored once the arrival is complete.
  void StartArrivalQuest();
  // The intro and the start tutorial, 5 s after the eyes open.
  void DelayedRun();
  void SetDestinationPoint(hw::Transform* point);

  // Where the arrival is (scripted play reads it).
  enum class Phase { Idle, Driving, Braking, GettingOut, Parked, Leaving, Gone };
  Phase CurrentPhase() const { return phase_; }
  // The speed the car had when the braking began.
  float StartSpeed() const { return startSpeed_; }

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  hw::Task ArrivalQuest();
  hw::Task AfterStartTutoriaDelayedStart(float delay);
  void PitchToGround();
  // The mesh is whole under the car (its own hole is gone).
  bool StandsOnMesh() const;
  Phase phase_ = Phase::Idle;
  float startSpeed_ = 0.0f;
  std::vector<hw::RaycastHit> hits_;  // kept: the pitch ray runs every frame
};
