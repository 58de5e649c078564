#pragma once
// A ladder: its three spots. PointUp is on the ladder at its foot, PointDown on the ladder at
// its top, PointToDescend on the upper floor beside the top; their forward directions are the
// way the player faces there.
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/InstanceList.h"

class LadderHelper : public hw::Component {
 public:
  glm::vec3 position{0.0f};
  glm::vec3 eulerAngles{0.0f};
  glm::quat rotation{1, 0, 0, 0};
  hw::Transform* PointUp = nullptr;
  hw::Transform* PointDown = nullptr;
  hw::Transform* StartPointToDescend = nullptr;
  // The ladder object when this helper is authored apart from it (the level's own ladder
  // object then holds the three spots); none: this object is the ladder.
  hw::GameObject* ladder = nullptr;

  // The helper of a ladder object the camera hit: one on it or above it, else the one
  // authored apart for it. Null when it is no ladder of ours.
  static LadderHelper* ForObject(hw::GameObject* hit);

  // Reads the ladder's pose and its three children again.
  void Validate();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnStart() override;

 private:
  // The enabled ones whose ladder is another object, for ForObject.
  static inline hw::InstanceList<LadderHelper> enabled_;
  hw::InstanceSlot slot_;
  hw::Transform* Ladder() const;
};
