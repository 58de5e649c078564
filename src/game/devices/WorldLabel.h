#pragma once
// A HUD text pinned over a place in the world (the code written on a note): it follows the
// place on screen and shows only while the player is near it and nothing stands between.
#include "engine/scene/Component.h"

namespace hw {
class RectTransform;
class Text;
class Transform;
}  // namespace hw

class WorldLabel : public hw::Component {
 public:
  hw::Transform* anchor = nullptr;  // the place in the world
  float showDistance = 2.5f;        // metres from the camera
  hw::Text* source = nullptr;       // optional: the text it shows (else its own stands)

  // Whether the label was shown in the last frame.
  bool Shown() const { return shown_; }

  void OnStart() override;
  void OnLateUpdate() override;

 private:
  hw::Text* text_ = nullptr;
  hw::RectTransform* rect_ = nullptr;
  bool shown_ = false;
};
