#pragma once
// First-person look: the look delta turns the body about the vertical axis and the camera
// about its own horizontal axis, with the pitch held between two limits.
//
// Pitch follows the scene's angle convention: a positive X angle looks down. So minPitch is
// the furthest the player can look up (negative) and maxPitch the furthest down.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hw {

class Transform;

class LookController {
 public:
  float sensitivity = 1.0f;  // multiplies the look delta (the pause menu's slider)
  float minPitch = -80.0f;   // degrees, up
  float maxPitch = 80.0f;    // degrees, down
  bool clampPitch = true;
  bool smooth = false;       // ease towards the target instead of snapping
  float smoothTime = 12.0f;  // how fast smoothing catches up, per second

  void Init(Transform* body, Transform* camera);
  // One frame: reads Input::LookDelta().
  void LookUpdate();
  // One frame with an explicit delta in degrees (x right, y up).
  void LookUpdate(glm::vec2 deltaDegrees);
  // The given rotation becomes the body's world rotation and the body target; the camera
  // and its target become level along the body (no local rotation).
  void ResetTo(const glm::quat& bodyRotation);

  // The camera target's pitch in degrees (positive down).
  float Pitch() const;
  const glm::quat& BodyTarget() const { return bodyTarget_; }
  const glm::quat& CameraTarget() const { return cameraTarget_; }

 private:
  Transform* body_ = nullptr;
  Transform* camera_ = nullptr;
  glm::quat bodyTarget_{1, 0, 0, 0};
  glm::quat cameraTarget_{1, 0, 0, 0};
};

}  // namespace hw
