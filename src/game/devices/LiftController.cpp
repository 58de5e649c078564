/*
 * Moves the cabin between its two stops and carries whoever rides in it. Button events end in
 * StartTrip or OpenDoorsCor, and the tasks raise doorsWorked and liftMoved, which make the press
 * handlers refuse new presses until the doors have opened again. Travel is done in physics steps
 * on the local position, and a trip ends by awaiting the same door opening a call at the lower
 * stop uses. Apart from that, the trigger callbacks count the player's colliders and call Board
 * and GetOut, which parent and release the player and the children.
 */
#include "game/devices/LiftController.h"

#include <string>

#include "engine/animation/ClipAnimation.h"
#include "engine/navigation/FollowController.h"
#include "engine/navigation/LocomotionDriver.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/tasks/Time.h"
#include "game/atmosphere/AudioController.h"
#include "game/car/Child_AI_Controller.h"
#include "game/devices/DoorTriggerController.h"
#include "game/devices/ElevatorCallButton.h"
#include "game/devices/ElevatorDownButton.h"
#include "game/devices/ElevatorUpButton.h"
#include "game/player/M_FPSController.h"
#include "game/story/SaveController.h"
#include "game/story/SaveDisableZoneHelper.h"
#include "game/story/StoryLineHelper.h"

HW_COMPONENT(LiftController) {
  t.Field("downLocalPosition", &LiftController::downLocalPosition)
      .Field("upLocalPosition", &LiftController::upLocalPosition)
      .Field("speed", &LiftController::speed)
      .Range(0.01, 20.0)
      .Field("doorSound", &LiftController::doorSound)
      .Field("moveSound", &LiftController::moveSound)
      .ExposeGetter("doorsWorked", [](const LiftController& l) { return l.DoorsWorked(); })
      .ExposeGetter("doorsOpen", [](const LiftController& l) { return l.DoorsOpen(); })
      .ExposeGetter("liftMoved", [](const LiftController& l) { return l.LiftMoved(); })
      .ExposeGetter("atLowerStop", [](const LiftController& l) { return l.AtLowerStop(); })
      .ExposeGetter("atUpperStop", [](const LiftController& l) { return l.AtUpperStop(); })
      .ExposeGetter("lampOn", [](const LiftController& l) { return l.elevatorLight && l.elevatorLight->Enabled(); })
      .Method("CallElevator", &LiftController::CallElevator)
      .Method("UpButtonPress", &LiftController::UpButtonPress)
      .Method("DownButtonPress", &LiftController::DownButtonPress);
}

namespace {
// A cabin within this of a stop stands at it.
constexpr float kAtStop = 0.01f;

// Gives null when the object or its animation is missing; the tasks then skip that door.
hw::ClipAnimation* AnimOn(const char* name) {
  hw::GameObject* g = hw::GameObject::Find(name);
  return g ? g->GetComponent<hw::ClipAnimation>() : nullptr;
}

// A missing animation counts as finished, so the door loops below cannot wait for ever on a door
// that was not found.
bool Running(const hw::ClipAnimation* a) { return a && a->IsPlaying(); }

bool QuestActive(const char* name) {
  StoryLineHelper* s = StoryLineHelper::Instance;
  return s && s->IsInActiveQuests(name);
}

void StopSound() {
  if (AudioController* a = AudioController::Instance) a->Stop3DSound();
}
}  // namespace

void LiftController::OnCreate() {
  elevatorTransform = transform;
  _anim = GetComponent<hw::ClipAnimation>();
  if (hw::Transform* lamp = transform->Find("LiftLamp/ElevatorLight")) elevatorLight = lamp->gameObject->GetComponent<hw::Light>();
  FindWallDoors();
  // The spots are numbered from 1 without gaps: with 1, 2 and 4 in the scene the search stops at 3
  // and only two spots are used.
  for (int i = 1;; ++i) {
    hw::Transform* spot = transform->Find("ChildLiftPoint_" + std::to_string(i));
    if (!spot) break;
    childLiftPoints.push_back(spot);
  }
  SubscribeWhileEnabled(ElevatorCallButton::ElevatorCallButtonClick, &LiftController::CallElevator);
  SubscribeWhileEnabled(ElevatorUpButton::ElevatorUpButtonClick, &LiftController::UpButtonPress);
  SubscribeWhileEnabled(ElevatorDownButton::ElevatorDownButtonClick, &LiftController::DownButtonPress);
}

// The wall doors are other objects of the scene, which may not be active yet while it is
// being created: what is missing then is looked for again before the first frame.
void LiftController::FindWallDoors() {
  if (!_basementWallDoorAnim) _basementWallDoorAnim = AnimOn("LiftDoorBox_Basement");
  if (!_outWallDoorAnim) _outWallDoorAnim = AnimOn("LiftDoorBox_Outdoor");
}


void LiftController::OnStart() { FindWallDoors(); }

void LiftController::OnEnable() {
  if (elevatorLight) elevatorLight->SetEnabled(true);
}

void LiftController::OnDisable() {
  if (elevatorLight) elevatorLight->SetEnabled(false);
}

bool LiftController::AtLowerStop() const {
  // The tolerance is a distance in local units: a cabin 0.005 from the stop stands at it, one 0.02
  // away does not.
  return glm::length(transform->LocalPosition() - downLocalPosition) <= kAtStop;
}

bool LiftController::AtUpperStop() const { return glm::length(transform->LocalPosition() - upLocalPosition) <= kAtStop; }

// A call brings the cabin to the lower stop. If it is there already, only the doors open, and only
// if they have not been opened before.
void LiftController::CallElevator() {
  if (liftMoved || doorsWorked) return;
  if (AtLowerStop()) {
    if (doorsOpen) return;
    StartTask(OpenDoorsCor(_basementWallDoorAnim), "OpenDoorsCor");
    return;
  }
  StartTrip(false);
}

void LiftController::UpButtonPress() {
  // The police come whatever the cabin does.
  if (QuestActive("RiseUp"))
    if (StoryLineHelper* s = StoryLineHelper::Instance; s->PoliceZone) s->PoliceZone->SetActive(true);
  if (liftMoved || doorsWorked || AtUpperStop()) return;
  StartTrip(true);
}

void LiftController::DownButtonPress() {
  // Unlike CallElevator, a press at the lower stop does nothing here, even with the doors still
  // shut.
  if (liftMoved || doorsWorked || AtLowerStop()) return;
  StartTrip(false);
}

void LiftController::StartTrip(bool up) {
  // Doors shut at the first call of a game; after that every trip begins by closing them.
  hw::ClipAnimation* leave = up ? _basementWallDoorAnim : _outWallDoorAnim;
  hw::ClipAnimation* reach = up ? _outWallDoorAnim : _basementWallDoorAnim;
  StartTask(TripCor(doorsOpen, leave, up ? upLocalPosition : downLocalPosition, reach), "TripCor");
}

// Opens the cabin doors together with one pair of wall doors and waits for the slower of the two.
// doorsWorked holds off presses meanwhile, and doorsOpen stays true from then on, which makes
// later trips close first.
hw::Task LiftController::OpenDoorsCor(hw::ClipAnimation* wall) {
  doorsWorked = true;
  if (_anim) _anim->Play("ElevatorDoorOpen");
  if (wall) wall->Play("WallDoorOpen");
  while (Running(_anim) || Running(wall)) {
    if (AudioController* a = AudioController::Instance) a->Play3DSoundLoopStart(doorSound, transform->Position());
    co_await hw::NextFrame();
  }
  StopSound();
  doorsWorked = false;
  doorsOpen = true;
}

hw::Task LiftController::TripCor(bool closeFirst, hw::ClipAnimation* leaveWall, glm::vec3 target,
                                 hw::ClipAnimation* reachWall) {
  if (closeFirst) {
    // The flags are left as they are: the opening at the end clears and sets them.
    doorsWorked = true;
    if (_anim) _anim->Play("ElevatorDoorClose");
    if (leaveWall) leaveWall->Play("WallDoorClose");
    while (Running(_anim) || Running(leaveWall)) {
      if (AudioController* a = AudioController::Instance) a->Play3DSoundLoopStart(doorSound, transform->Position());
      co_await hw::NextFrame();
    }
    StopSound();
  }

  // Raised while doorsWorked is still set after a closing, so there is no moment between closing
  // and travel in which a press would be taken.
  liftMoved = true;
  // The exact comparison can end because the last step assigns the target itself instead of adding
  // up to it.
  while (transform->LocalPosition() != target) {
    co_await hw::NextPhysicsStep();
    glm::vec3 from = transform->LocalPosition();
    glm::vec3 to = target - from;
    float left = glm::length(to);
    // The distance covered in one physics step. At speed 1 and a step of 0.02 s that is 0.02: with
    // 0.05 left the cabin moves 40% of the rest, with 0.015 left it lands on the target. This also
    // avoids dividing by a zero distance. The speed must be above zero or the loop never ends.
    float step = speed * hw::Time::fixedDeltaTime;
    transform->SetLocalPosition(left <= step ? target : from + to * (step / left));
    if (AudioController* a = AudioController::Instance) a->Play3DSoundLoopStart(moveSound, transform->Position());
  }
  StopSound();
  // On arrival the bodies of all children in the quest line are made non-kinematic, whether they
  // rode or not; a child without a follow controller, driver or body is passed over.
  if (StoryLineHelper* s = StoryLineHelper::Instance)
    for (Child_AI_Controller* c : s->child_AI_Controllers) {
      hw::FollowController* f = c->followController;
      hw::LocomotionDriver* driver = f ? f->Driver() : nullptr;
      if (hw::Rigidbody* body = driver ? driver->GetComponent<hw::Rigidbody>() : nullptr) body->SetKinematic(false);
    }
  liftMoved = false;

  co_await OpenDoorsCor(reachWall);
}

// Only the player's own body counts; it is several colliders, heard first in and last out.
bool LiftController::IsPlayer(const hw::Collider* other) const { return DoorTriggerController::IsPlayer(other); }

void LiftController::OnTriggerEnter(hw::Collider* other) {
  if (!IsPlayer(other)) return;
  // With two colliders the count goes 0, 1, 2 on the way in and 2, 1, 0 on the way out: Board runs
  // at the first entry, GetOut at the last exit.
  if (playerColliders_++ == 0) Board();
}

void LiftController::OnTriggerStay(hw::Collider* other) {
  // The flag is static and shared, so it is set again on each stay call; if something else clears
  // it, that does not last while the player is inside.
  if (IsPlayer(other)) SaveDisableZoneHelper::saveDisabled = true;
}

void LiftController::OnTriggerExit(hw::Collider* other) {
  // An exit without a counted entry is ignored, as a negative count would keep the next entry from
  // boarding.
  if (!IsPlayer(other) || playerColliders_ == 0) return;
  if (--playerColliders_ == 0) GetOut();
}

void LiftController::Board() {
  SaveDisableZoneHelper::saveDisabled = true;
  // As a child of the cabin the player is carried along by its changes of local position.
  M_FPSController::Instance->transform->SetParent(transform);
  StoryLineHelper* s = StoryLineHelper::Instance;
  if (!s) return;
  // Children and spots are paired by index and the shorter list decides: with three children and
  // two spots the third is neither frozen nor moved.
  for (size_t i = 0; i < s->child_AI_Controllers.size() && i < childLiftPoints.size(); ++i) {
    Child_AI_Controller* c = s->child_AI_Controllers[i];
    c->CanMove(false);
    c->transform->SetParent(childLiftPoints[i]);
    c->transform->SetPositionAndRotation(childLiftPoints[i]->Position(), childLiftPoints[i]->Rotation());
  }
}

void LiftController::GetOut() {
  if (M_FPSController* p = M_FPSController::Instance) p->transform->SetParent(nullptr);
  // While this quest is active the saving block stays in place after the player leaves, and no
  // save is made.
  if (!QuestActive("RiseUp")) {
    // Lifted before the save call, so that the save is not asked for while the block is still set.
    SaveDisableZoneHelper::saveDisabled = false;
    // What was done in the cabin is written now rather than at the next save point.
    if (SaveController* save = SaveController::Instance) save->Save();
  }
  StoryLineHelper* s = StoryLineHelper::Instance;
  if (!s) return;
  // All children are released, including those that got no spot, and go under the quest line's
  // object whatever their parent was before.
  for (Child_AI_Controller* c : s->child_AI_Controllers) {
    c->CanMove(true);
    c->transform->SetParent(s->transform);
  }
}
