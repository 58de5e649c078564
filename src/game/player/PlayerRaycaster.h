#pragma once
// What the camera looks at. A short ray from the camera each frame; the object hit is
// classified by its tag and published in the static target slots that the HUD and the
// player read.
//
// So far it knows hiding places and ladders; doors, drawers, items and devices plug in here.
#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/tasks/Event.h"

class HidePlace;
class LadderHelper;

class PlayerRaycaster : public hw::Component {
 public:
  static inline PlayerRaycaster* Instance = nullptr;
  static inline hw::GameObject* objOnTarget = nullptr;
  static inline HidePlace* hidePlace = nullptr;
  static inline LadderHelper* ladderHelper = nullptr;
  // The camera's target changed.
  static inline hw::Event<> resetToDefault;

  float camRayLength = 3.0f;
  uint32_t camRayLayerMask = ~(1u << 8);  // everything but the player's own layer

  void ResetToDefault();

  void OnCreate() override;
  void OnUpdate() override;

 private:
  hw::GameObject* prevObjonTarget = nullptr;
};
