#pragma once
// The pause menu. The HUD sets it up, hides it after the first frame and opens it from its
// pause button; the menu's own contents come with the pause menu.
#include "engine/scene/Component.h"

class PauseMenuUIController : public hw::Component {
 public:
  // Called once by the HUD on creation.
  void InitElements();
  // The pause button was clicked: the HUD has already shown this object.
  void OnPauseBtnClick();
};
