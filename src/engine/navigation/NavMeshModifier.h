#pragma once
// Overrides, for one object and (by default) its children, whether its colliders are baked
// into the navigation mesh.
#include "engine/scene/Component.h"

namespace hw {

enum class NavMeshModifierMode {
  Include,      // baked as level geometry even if it has a rigid body, an agent or an obstacle
  Ignore,       // never baked
  NotWalkable,  // baked as blocking geometry that is never walked on
};

class NavMeshModifier : public Component {
 public:
  NavMeshModifierMode mode = NavMeshModifierMode::Ignore;
  bool applyToChildren = true;

  // The modifier that rules an object: its own, else the nearest ancestor's that applies to children.
  static const NavMeshModifier* For(const class GameObject* g);
};

}  // namespace hw
