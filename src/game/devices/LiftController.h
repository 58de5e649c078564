#pragma once
// The elevator between the basement's lift hall and the shed behind the neighbour's house: a
// cabin sliding between two local positions, with its own doors and a pair of wall doors at
// each stop. Its buttons announce presses through their events, heard while it is enabled,
// and it is enabled only while the power button has the power on. A trip is: close (when the
// doors were opened before), travel, open; no press is taken while one runs.
//
// Riding: the player stepping into the cabin's trigger is parented to it, and the children
// of the quest line are put on their spots in the cabin and frozen; saving is suspended
// while the player is inside.
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/tasks/Task.h"

namespace hw {
class ClipAnimation;
class Collider;
class Light;
class Transform;
}  // namespace hw
class Child_AI_Controller;

class LiftController : public hw::Component {
 public:
  hw::Light* elevatorLight = nullptr;          // "LiftLamp/ElevatorLight"; on exactly while enabled
  hw::Transform* elevatorTransform = nullptr;  // the cabin's own
  hw::ClipAnimation* _anim = nullptr;          // the cabin doors, on the cabin
  hw::ClipAnimation* _basementWallDoorAnim = nullptr;  // on "LiftDoorBox_Basement"
  hw::ClipAnimation* _outWallDoorAnim = nullptr;       // on "LiftDoorBox_Outdoor"
  glm::vec3 downLocalPosition{0.0f};  // the cabin's local position at the lower stop
  glm::vec3 upLocalPosition{0.0f};    // ... at the upper stop
  float speed = 1.0f;                 // metres per second
  hw::AudioClipRef doorSound;
  hw::AudioClipRef moveSound;

  void CallElevator();
  void UpButtonPress();
  void DownButtonPress();

  bool DoorsWorked() const { return doorsWorked; }
  bool DoorsOpen() const { return doorsOpen; }
  bool LiftMoved() const { return liftMoved; }
  bool AtLowerStop() const;
  bool AtUpperStop() const;
  const std::vector<hw::Transform*>& ChildLiftPoints() const { return childLiftPoints; }

  void OnCreate() override;
  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(hw::Collider* other) override;
  void OnTriggerStay(hw::Collider* other) override;
  void OnTriggerExit(hw::Collider* other) override;

 private:
  // One trip: close the doors first (with the wall doors of the stop it leaves) when asked,
  // travel to the target, open with the wall doors of the stop it reaches.
  hw::Task TripCor(bool closeFirst, hw::ClipAnimation* leaveWall, glm::vec3 target, hw::ClipAnimation* reachWall);
  hw::Task OpenDoorsCor(hw::ClipAnimation* wall);
  void StartTrip(bool up);
  void FindWallDoors();
  bool IsPlayer(const hw::Collider* other) const;
  void Board();
  void GetOut();

  bool doorsWorked = false;
  bool doorsOpen = false;
  bool liftMoved = false;
  int passengers = 0;  // kept as declared; the children come from the quest line
  std::vector<Child_AI_Controller*> child_AI_Controllers;  // the same
  std::vector<hw::Transform*> childLiftPoints;  // one spot per child, in the quest line's order
  int playerColliders_ = 0;  // the player's colliders inside the cabin
};
