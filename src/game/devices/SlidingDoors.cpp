/*
 * Turns the player's trigger contacts into door movements. Collider counting reduces them to one
 * call in and one call out, and OpenCloseDoor picks the action from the closed, locked and worked
 * flags. The two tasks maintain those flags while they wait for clips: closed drops as soon as
 * opening begins and returns when closing has finished, while worked is true just during closing.
 */
#include "game/devices/SlidingDoors.h"

#include "engine/animation/ClipAnimation.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "game/devices/DoorTriggerController.h"
#include "game/player/M_UIElementsController.h"
#include "game/text/PopUpMassages.h"

HW_COMPONENT(SlidingDoors) {
  t.Field("closed", &DoorController::closed)
      .Field("locked", &DoorController::locked)
      .Expose("worked", &DoorController::worked)
      .Method("ActivateObj", &SlidingDoors::ActivateObj)
      .Method("DeactivateObj", &SlidingDoors::DeactivateObj)
      .Method("NeedStartGenerator", &SlidingDoors::NeedStartGenerator);
}

namespace {
void ShowPopUp(const char* name, float seconds) {
  if (M_UIElementsController* hud = M_UIElementsController::Instance) hud->ShowPopUp(PopUpMassages::Find(name), seconds);
}
}  // namespace

// The door set-up of other doors (leaf, key hole, stored lock) does not apply.
void SlidingDoors::OnCreate() {}

void SlidingDoors::OnStart() {
  l_door = transform->Find("Door_L");
  r_door = transform->Find("Door_R");
  _animation = GetComponent<hw::ClipAnimation>();
}

// The player is one body of several colliders: the doors hear the first one in and the last
// one out, or each collider would toggle them again.
void SlidingDoors::OnTriggerEnter(hw::Collider* other) {
  if (!DoorTriggerController::IsPlayer(other)) return;
  // Two colliders in and out count 1, 2, 1, 0: the doors are called at the first 1 and at the 0.
  if (playerColliders_++ == 0) OpenCloseDoor(false);
}

void SlidingDoors::OnTriggerExit(hw::Collider* other) {
  // The zero check keeps an exit without a counted entry from driving the count negative.
  if (!DoorTriggerController::IsPlayer(other) || playerColliders_ == 0) return;
  if (--playerColliders_ == 0) OpenCloseDoor(true);
}

void SlidingDoors::OpenCloseDoor(bool exit) {
  if (closed) {
    if (locked) {
      // Leaving locked doors shows no message; the exit flag matters in this case alone.
      if (exit) return;
      ShowPopUp("Locked", 2.0f);
      // The 2.1 seconds let the two-second "Locked" message run out before the generator hint
      // replaces it.
      InvokeCall("NeedStartGenerator", 2.1f, [this] { NeedStartGenerator(); });
      return;
    }
    openCor = StartTask(OpenSliding(), "OpenDoorCor");
    return;
  }
  // A call during closing is dropped, so a second closing task can't start.
  if (worked) return;
  closeCor = StartTask(CloseSliding(), "CloseDoorCor");
}

void SlidingDoors::NeedStartGenerator() {
  if (M_UIElementsController* hud = M_UIElementsController::Instance) hud->HidePopUpFast();
  ShowPopUp("StartGeneratorNeeded", 2.0f);
}

hw::Task SlidingDoors::OpenSliding() {
  // Set before the first wait, so a call during the opening clip leads to closing, not to a second
  // opening. Without an animation the flag still flips.
  closed = false;
  if (!_animation) co_return;
  co_await hw::While([this] { return _animation->IsPlaying(); });
  _animation->Play("SlidingDoorsOpen");
  co_await hw::While([this] { return _animation->IsPlaying(); });
}

hw::Task SlidingDoors::CloseSliding() {
  worked = true;
  if (_animation) {
    // Lets an opening clip finish first, so a player who walks straight through doesn't cut it
    // short.
    co_await hw::While([this] { return _animation->IsPlaying(); });
    _animation->Play("SlidingDoorsClose");
    co_await hw::While([this] { return _animation->IsPlaying(); });
  }
  worked = false;
  closed = true;
}
