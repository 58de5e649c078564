#pragma once
// A hiding place (a wardrobe, a box, under a bed): where the hidden player stands and looks,
// its own doors, and where the player comes out.
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/InstanceList.h"

class DoorController;

class HidePlace : public hw::Component {
 public:
  glm::vec3 hidePosition{0.0f};
  glm::quat hideRotation{1, 0, 0, 0};
  glm::vec3 deltaAngle{0.0f};  // degrees, added to the player's angles after placing
  // The place's doors; may be empty.
  std::vector<DoorController*> doorControllers;
  hw::Transform* unhidePlace = nullptr;  // child "UnhidePlace"
  // The hiding place's object when this script is authored apart from it (the level's own
  // object then gives the pose and the "UnhidePlace" child); none: this object is the place.
  hw::GameObject* place = nullptr;

  // The hiding place of an object the camera hit: one on it or above it, else the one
  // authored apart for it.
  static HidePlace* ForObject(hw::GameObject* hit);
  // The hiding place whose own door this object belongs to (a wardrobe's leaf), if any.
  static HidePlace* ForDoorPart(const hw::GameObject* hit);

  // Shuts every attached door that is not shut yet.
  void CloseAllAttachedDoors();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnStart() override;

 private:
  // The enabled ones, for ForObject and ForDoorPart.
  static inline hw::InstanceList<HidePlace> enabled_;
  hw::InstanceSlot slot_;
  hw::Transform* Place() const;
};
