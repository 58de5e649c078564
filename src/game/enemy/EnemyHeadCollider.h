#pragma once
// The neighbour's head: its own capsule, published so that the item hit rule tells a hit
// there from one on his body. The head object follows his figure's head bone, so the capsule
// goes down with him when he falls and stays on his shoulders when he sits.
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"

namespace hw {
class Animator;
class CapsuleCollider;
class Collider;
}  // namespace hw

class EnemyHeadCollider : public hw::Component {
 public:
  static inline hw::Static<hw::Collider*> headCollider{nullptr};

  // Follow the figure's head bone (off: the head stays where it was authored).
  bool followHeadBone = true;

  void OnStart() override;
  void OnLateUpdate() override;

 private:
  hw::Animator* animator_ = nullptr;
};
