/*
 * Finds the modifier that governs an object by walking from it towards the root, and registers the
 * component's fields under their names.
 */
#include "engine/navigation/NavMeshModifier.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"

namespace hw {

const NavMeshModifier* NavMeshModifier::For(const GameObject* g) {
  // A disabled modifier is passed over, so the search goes on to the ancestors above it.
  for (const GameObject* o = g; o; o = o->transform->Parent() ? o->transform->Parent()->gameObject : nullptr)
    if (const NavMeshModifier* m = o->GetComponent<NavMeshModifier>(); m && m->Enabled() && (o == g || m->applyToChildren))
      return m;
  return nullptr;
}

HW_ENUM_NAMES(NavMeshModifierMode, {{"Include", 0}, {"Ignore", 1}, {"NotWalkable", 2}});

HW_COMPONENT(NavMeshModifier) {
  t.Field("mode", &NavMeshModifier::mode).Field("applyToChildren", &NavMeshModifier::applyToChildren);
}

}  // namespace hw
