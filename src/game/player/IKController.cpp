/*
 * Pulls the player's hands to the item anchors on the player controller during the animator's IK
 * pass. It acts only while the player has IK enabled and the inventory's callback reports
 * something in hand.
 */
#include "game/player/IKController.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "game/player/M_FPSController.h"

HW_COMPONENT(IKController) {}

void IKController::OnStart() {
  if (M_FPSController::Instance) _animator = M_FPSController::Instance->m_animator;
}

void IKController::OnAnimatorIK(hw::Animator& animator) {
  M_FPSController* player = M_FPSController::Instance;
  // The first Get() tests that a callback is set and the second calls it; calling an empty
  // std::function would throw.
  if (!player || !player->ikIsEnabled || !hasObjInHands.Get() || !hasObjInHands.Get()()) return;
  using G = hw::AvatarIKGoal;
  // Both branches need the right hand's position weight, so it is set once ahead of them.
  animator.SetIKPositionWeight(G::RightHand, 1.0f);
  hw::Transform* right = player->rightHandItemPlace;
  hw::Transform* left = player->leftHandItemPlace;
  if (currentItemIsTwoHands.Get() && currentItemIsTwoHands.Get()()) {
    animator.SetIKPositionWeight(G::LeftHand, 1.0f);
    animator.SetIKRotationWeight(G::LeftHand, 1.0f);
    animator.SetIKRotationWeight(G::RightHand, 1.0f);
    if (right) {
      animator.SetIKPosition(G::RightHand, right->Position());
      animator.SetIKRotation(G::RightHand, right->Rotation());
    }
    if (left) {
      animator.SetIKPosition(G::LeftHand, left->Position());
      animator.SetIKRotation(G::LeftHand, left->Rotation());
    }
  } else {
    animator.SetIKRotationWeight(G::RightHand, 1.0f);
    if (right) {
      animator.SetIKPosition(G::RightHand, right->Position());
      animator.SetIKRotation(G::RightHand, right->Rotation());
    }
  }
}
