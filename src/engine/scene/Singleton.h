#pragma once
// The class-level Instance rule: on creation, a script claims its class's slot; a second
// copy destroys its own scene object instead. The slot clears when its owner is destroyed,
// and, as every Static, when the scene unloads (the owner goes with it anyway).
//
//   static inline hw::Static<M_Inventory*> Instance{nullptr};
//   void M_Inventory::OnCreate() { if (!hw::ClaimInstance(Instance, this)) return; ... }
//
// Other state of the class is a Static of its own; nothing else runs when the slot clears.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Static.h"

namespace hw {

template <class T> bool ClaimInstance(Static<T*>& slot, T* self) {
  if (slot.Get() && slot.Get() != self) {
    GameObject::Destroy(self->gameObject);
    return false;
  }
  slot = self;
  self->AddDestroyHook([&slot, self] {
    if (slot.Get() == self) slot = nullptr;
  });
  return true;
}

// A slot for the whole run (an owner kept across loads) is a plain static: it clears only
// when its owner is destroyed.
template <class T> bool ClaimInstance(T*& slot, T* self) {
  if (slot && slot != self) {
    GameObject::Destroy(self->gameObject);
    return false;
  }
  slot = self;
  self->AddDestroyHook([&slot, self] {
    if (slot == self) slot = nullptr;
  });
  return true;
}

}  // namespace hw
