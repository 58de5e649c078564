#pragma once
// The code lock's panel. The HUD picks up the instance before the first frame and hides it;
// the keypad comes with the code locks.
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"

class CodeLockUI : public hw::Component {
 public:
  static inline hw::Static<CodeLockUI*> Instance{nullptr};
  void OnCreate() override;
  // Shows the panel (a locked code door was tried); hides it again.
  void Enable();
  void Disable();
};
