#pragma once
// The help panel and its template entry. The HUD initialises both and hides them; the
// entries themselves come with the help panel.
#include "engine/scene/Component.h"

class HelpPanel : public hw::Component {
 public:
  void Init();
};

class HelpSlot : public hw::Component {
 public:
  void Init();
};
