#pragma once
// Puts the player's hands on the item held: both hands for a two-handed item, the right one
// otherwise. Runs in the animator's hand-target pass.
#include <functional>

#include "engine/animation/Animator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"

class IKController : public hw::Component, public hw::IAnimatorIK {
 public:
  hw::Animator* _animator = nullptr;

  // The inventory answers what is in hand: whether anything is, and whether it takes both
  // hands. Unset, the hands are left to the animation.
  static inline hw::Static<std::function<bool()>> hasObjInHands{{}};
  static inline hw::Static<std::function<bool()>> currentItemIsTwoHands{{}};

  void OnStart() override;
  void OnAnimatorIK(hw::Animator& animator) override;
};
