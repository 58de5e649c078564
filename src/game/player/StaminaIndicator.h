#pragma once
// The HUD's stamina bar: a fill image, red when empty, yellow at half, green when full.
#include "engine/scene/Component.h"

namespace hw {
class Image;
}

class StaminaIndicator : public hw::Component {
 public:
  float staminaValue = 0.0f;               // the last value shown, 0..1
  hw::Image* staminaIndicator = nullptr;   // its own image

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  void Show();
};
