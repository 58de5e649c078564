#pragma once
// The class-level Instance rule: on creation, a script claims its class's slot; a second
// copy destroys its own scene object instead. The slot clears when the owner's scene
// unloads (or the owner is destroyed first); onUnload, when given, runs then, once.
//
//   void M_Inventory::OnCreate() { if (!hw::ClaimInstance(Instance, this)) return; ... }
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Static.h"

namespace hw {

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
  // Scene unload destroys the owner before the scene's unload hooks run, so this is the
  // path that usually clears the slot: the class's own clean-up runs here too.
  self->AddDestroyHook([&slot, self, onUnload] {
    if (slot != self) return;
    slot = nullptr;
    if (onUnload) onUnload();
  });
  return true;
}

// The same for a slot declared as a Static (Static.h): the scene's unload resets it anyway;
// this clears it when the owner goes first.
template <class T> bool ClaimInstance(Static<T*>& slot, T* self, void (*onUnload)() = nullptr) {
  return ClaimInstance(slot.Get(), self, onUnload);
}

}  // namespace hw
