#pragma once
// The class-level Instance rule: on creation, a script claims its class's slot; a second
// copy destroys its own scene object instead. The slot clears when its owner is destroyed
// (an owner kept across loads may go before any scene unloads), and, as every Static, when
// the scene unloads.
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

// The older form, for slots not yet held as a Static: they also clear when the owner's scene
// unloads, and onUnload runs then, once. Goes when its last caller holds a Static.
template <class T> bool ClaimInstance(T*& slot, T* self, void (*onUnload)() = nullptr) {
  if (slot && slot != self) {
    GameObject::Destroy(self->gameObject);
    return false;
  }
  slot = self;
  if (Scene* s = self->gameObject->GetScene()) {
    s->OnUnload([&slot, self, s, onUnload] {
      // An owner moved to the kept objects no longer belongs to this scene.
      if (slot != self || self->gameObject->GetScene() != s) return;
      slot = nullptr;
      if (onUnload) onUnload();
    });
  }
  self->AddDestroyHook([&slot, self, onUnload] {
    if (slot != self) return;
    slot = nullptr;
    if (onUnload) onUnload();
  });
  return true;
}

}  // namespace hw
