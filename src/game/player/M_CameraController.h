#pragma once
// The player's main camera: every frame it sits at a pivot of the player's body, pushed a little
// forward along the view (so looking down leans the eyes over the feet), and its transform is
// where the targeting, aiming and throwing rays start.
//
// It also runs the key-hole peephole: a completed hold of the interact button on a closed, still
// door with a key-hole place closes the eyes, moves the second camera to the key hole and shows
// it instead of the main one; releasing the button, or being caught, closes the eyes again and
// brings the main camera back.
#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Static.h"

namespace hw {
class Camera;
class Transform;
}  // namespace hw
class DoorController;

class M_CameraController : public hw::Component {
 public:
  static inline hw::Static<M_CameraController*> Instance{nullptr};

  hw::Camera* mainCamera = nullptr;
  hw::Transform* parentTransform = nullptr;        // the pivot the camera follows; authored
  hw::Transform* secondCameraTransform = nullptr;  // the sibling "SecondCamera"
  hw::Camera* secondCamera = nullptr;
  glm::vec3 startCameraPosition{0.0f};  // the local position before the first frame
  hw::Transform* _cameraTransform = nullptr;
  float cameraPositionOffsetForward = 0.0f;  // metres ahead of the pivot along the view; authored

  // A hold of the interact button completed: peek through the targeted door's key hole.
  void MoveSecondCameraToTarget();
  // The hold ended: back to the main camera.
  void MoveSecondCameraToStartPos();
  // The enemy caught the player: end a peephole view, leaving the controls locked.
  void CatchUPReaction();

  // The targeted door can be peeked through: closed, still, with a key-hole place.
  static bool PeepholeConditions();
  // From the start of a peek until the view is back and the controls are free again.
  bool KeyHoleInUse() const { return keyHoleInUse_; }
  // The peephole view is up (the main camera is off).
  bool Peeping() const;

  // The follow: the pivot's position plus the view's forward direction times the offset.
  void Follow();

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  hw::Task PeekingCor();
  hw::Task ReturnCor(bool fromCatchUp);
  void StartReturn(bool fromCatchUp);
  void FreeControls();
  static bool EyesPlaying();

  hw::TaskHandle peekingCor_;
  hw::TaskHandle returnCor_;
  bool keyHoleInUse_ = false;
  // A catch-up that came while an eyes animation played: the running task must not free the
  // controls the catch-up froze, nor leave the peephole view up.
  bool catchUpPending_ = false;
};
