#pragma once
// The final screen. The HUD initialises it and hides it on creation; what it shows comes with
// the story's ending.
#include "engine/scene/Component.h"

class FinalScreenHelper : public hw::Component {
 public:
  void Init();
};
