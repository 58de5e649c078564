#pragma once
// Marks the neighbour's head collider: a hit there is a head hit.
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"

namespace hw {
class Collider;
}

class EnemyHeadCollider : public hw::Component {
 public:
  static inline hw::Static<hw::Collider*> headCollider{nullptr};

  void OnCreate() override;
};
