/*
 * Switches a following child on and off as one unit: CanMove(bool) sets the follow controller, its
 * agent, its driver and the body together, and OnUpdate then supplies target and speed while the
 * child may move. OnCreate has to run first, since the agent, the driver and the body are all
 * reached through the follow controller it fetches; without one, only the flag and the animation
 * change.
 */
#include "game/car/Child_AI_Controller.h"

#include "engine/animation/Animator.h"
#include "engine/navigation/FollowController.h"
#include "engine/navigation/LocomotionDriver.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"

HW_COMPONENT(Child_AI_Controller) {
  t.Field("target", &Child_AI_Controller::target)
      .Field("agentSpeed", &Child_AI_Controller::agentSpeed)
      .Range(0.0, 20.0)
      .Field("canMove", &Child_AI_Controller::canMove)
      .Method("CanMove", static_cast<void (Child_AI_Controller::*)(bool)>(&Child_AI_Controller::CanMove));
}

void Child_AI_Controller::OnCreate() {
  // Taken early: the story line and the elevator may switch the child before its first frame.
  followController = GetComponent<hw::FollowController>();
  anim = GetComponent<hw::Animator>();
  if (!anim) anim = GetComponentInChildren<hw::Animator>(true);
}

void Child_AI_Controller::OnStart() {
  // The authored state is applied in full, so a child placed still is still in every part.
  CanMove(canMove);
}

void Child_AI_Controller::CanMove(bool value) {
  canMove = value;
  hw::FollowController* f = followController;
  hw::NavMeshAgent* agent = f ? f->Agent() : nullptr;
  hw::LocomotionDriver* driver = f ? f->Driver() : nullptr;
  hw::Rigidbody* body = driver ? driver->GetComponent<hw::Rigidbody>() : nullptr;
  if (value) {
    if (agent) agent->SetEnabled(true);
    if (f) f->SetEnabled(true);
    if (driver) driver->SetEnabled(true);
    if (body) body->SetKinematic(false);
    return;
  }
  // OnUpdate fills only an empty target, so clearing it here lets the next switch on pick up the
  // current one. A target changed while the child is following waits for that.
  if (f) f->SetTarget(nullptr);
  if (agent) {
    if (agent->Enabled()) agent->ResetPath();
    // The zero lasts until the first OnUpdate after switching on, which writes agentSpeed again.
    agent->speed = 0.0f;
    agent->SetEnabled(false);
  }
  if (body) body->SetKinematic(true);
  if (driver) driver->SetEnabled(false);
  if (anim) {
    anim->SetFloat("Forward", 0.0f);
    anim->SetFloat("Turn", 0.0f);
  }
  if (f) f->SetEnabled(false);
}

void Child_AI_Controller::OnUpdate() {
  if (!canMove || !followController) return;
  if (!followController->target) followController->SetTarget(target);
  if (hw::NavMeshAgent* agent = followController->Agent()) agent->speed = agentSpeed;
}
