#pragma once
// The first-person player: a capsule moved by the virtual joystick and turned by the look
// input, with stamina, a step cycle whose footsteps are the player's noise, crouching and
// jumping, ladders and hiding places, and the player's side of being caught.
//
// Frame by frame: looking and stamina every frame; movement and the step cycle every physics
// step; the pose goes into the save record after every frame.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/input/Input.h"
#include "engine/input/LookController.h"
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"

namespace hw {
class Animator;
class AudioSource;
class Camera;
class CharacterMover;
class Rigidbody;
}  // namespace hw
class CalcNavMeshPathLength;
class InventoryItem;
class HidePlace;
class LadderHelper;

class M_FPSController : public hw::Component {
 public:
  M_FPSController();
  ~M_FPSController() override;

  static inline hw::Static<M_FPSController*> Instance{nullptr};

  std::string joyAxisXName = "Horizontal";
  std::string joyAxisYName = "Vertical";
  std::string horizontalAxisName;
  std::string verticalAxisName;
  float speed = 3.0f;
  float crouchSpeed = 1.0f;
  float jumpSpeed = 3.0f;
  float moveGravity = 10.0f;
  float gravityMultiplyer = 2.0f;
  float throwCoef = 10.0f;
  bool isRunning = false;
  bool crouch = false;
  bool hiden = false;
  bool hideInProcess = false;
  bool ikIsEnabled = false;
  hw::Transform* playerTransform = nullptr;
  hw::Transform* rightHandItemPlace = nullptr;
  hw::Transform* leftHandItemPlace = nullptr;
  hw::Transform* twoHandsItemPlace = nullptr;
  hw::Camera* m_Camera = nullptr;
  hw::Animator* m_animator = nullptr;
  static inline hw::Static<bool> disableControllers{"M_FPSController.disableControllers", false};
  static inline hw::Static<bool> lockCameraMove{"M_FPSController.lockCameraMove", false};
  static inline hw::Static<bool> blockCrouch{"M_FPSController.blockCrouch", false};
  hw::LookController m_LookController;
  hw::AudioSource* audioSource = nullptr;
  std::vector<hw::Transform*> respawnPoints;
  glm::vec3 lastPointOnNavMesh{0.0f};
  hw::Transform* childPointsParent = nullptr;
  float stepLenght = 1.6f;
  float crouchStepLenght = 1.0f;
  float currentStepCycleLenght = 0.0f;
  hw::CharacterMover* m_characterMover = nullptr;
  glm::vec3 moveDirection{0.0f};
  float startCharacterMoverHeight = 0.0f;
  float startCharConRadius = 0.0f;
  std::vector<hw::AudioClipRef> walk_footsteps;
  std::vector<hw::AudioClipRef> crouch_footsteps;
  hw::AudioClipRef jumpSound;
  hw::AudioClipRef landingSound;
  bool inJump = false;
  bool staminaAutoRestored = false;
  HidePlace* temporaryHidePlace = nullptr;
  float stamina = 100.0f;
  glm::vec3 rightHandStartPosition{0.0f}, leftHandStartPosition{0.0f};
  glm::vec3 rightHandStartAngles{0.0f}, leftHandStartAngles{0.0f};
  glm::vec3 twoHandsItemPlaceStartPos{0.0f}, twoHandsItemStartAngle{0.0f};
  bool climbing = false;
  hw::Rigidbody* rigidBody = nullptr;
  std::unique_ptr<CalcNavMeshPathLength> calcNavMeshPathLength;

  // Look settings. lookSensitivity is the look speed at the stored default sensitivity
  // (0.25); the stored value scales it, when the scene starts and whenever it is stored.
  float lookSensitivity = 1.0f;
  float minPitch = -80.0f;  // degrees, looking up
  float maxPitch = 80.0f;   // degrees, looking down

  float GetStamina() const { return stamina; }

  void CrouchOnOff();
  // Whether ground lies within a metre below the feet (else the player is falling).
  bool GroundWithinReach() const;
  void Jump();
  glm::vec3 BeforeJumpPosition();
  void StepCycle();
  void ResetRigidBody();
  void CatchUPStart();
  // The look controller's sensitivity from the stored "Sensitivity".
  void ApplySensitivity();
  void CatchUPFinish();

  bool Climbing() const { return climbing; }
  void Climbing(bool value);
  void SetClimbing();
  void StartClimbing();
  void StopClimbing();
  void HideProcessStart();
  void UnhideProcessStart();

  // The item handlers of the HUD's buttons.
  // The targeted pick-up item into the inventory (grab/use click).
  void PickUpItem();
  // Into the hands, back into the bag, or a swap (a carry-only item in hand is dropped). The
  // hands follow the item, and the capsule moves forward under it while it is held.
  void TakeInHandItem(InventoryItem* item);
  void HideItem(InventoryItem* item);
  void ReplaceItemInHands(InventoryItem* newItem);
  // A tap on the throw button drops the item in hand; a charged release throws it.
  void ThrowButtonClickReaction();
  void ThrowButtonHoldStartReaction() {}
  void ThrowButtonHoldFinishReaction();
  // Out of the hands into the world with an impulse of `force`: along the view above 1,
  // along the body otherwise.
  void ThrowAwayTheItem(InventoryItem* item, float force);
  // The item in hand by itself (gun, flashlight); nothing when a pick-up item is targeted.
  void UseCurrentItem();
  // The item in hand used on the targeted usable object (grab/use press).
  void UseCurrentItemWithIUsedObj();

  // One frame of stamina for a stick magnitude m over dt seconds.
  void UpdateStamina(float m, float dt);
  // The next footstep of a list: a random one other than the last played (kept at the front),
  // which then moves to the front. Null for an empty list.
  static hw::AudioClipRef NextFootstep(std::vector<hw::AudioClipRef>& clips);
  // The search around the player for a point the enemy can reach; the player's position when
  // none is found.
  glm::vec3 SearchPointOnNavMesh();
  // Places the player from a save record's pose and parent.
  void RestorePlace(const glm::vec3& position, const glm::quat& rotation, const std::string& parentName);
  // The pose into the save record, unless saving is suspended.
  void CopyPoseToSave();
  // The wake-up task and the "Arrival" check use the story's quest line.
  bool EnemyCanReach(const glm::vec3& p);

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnFixedUpdate() override;
  void OnLateUpdate() override;

 private:
  hw::AxisId axisX_, axisY_;  // the stick's axes, resolved from the names above
  glm::vec2 Stick() const;
  void SetCapsule(bool crouched);
  void PlayLandingSound();
  void PlayFootStepAudio();
  void MakeNoise(float level);
  bool EyesPlaying() const;
  bool ProbeDown(const glm::vec3& point, glm::vec3& onMesh);
  void SetSpeedParam(float v);
  void StopPlayerTasks(bool fromWaitingTask);
  void CatchUPFreeze();
  void ShowAimDot();
  void ShiftCapsule(float dz);

  float animSpeed_ = 0.0f;          // the animator's "Speed", kept without an animator too
  glm::quat lookedBody_{1, 0, 0, 0};  // the body's rotation as the look last left it
  float cameraStandY_ = 0.0f;       // the eyes' standing height above the feet
  // What a crouch lowers: the pivot the camera follows (its parent below the body), else the
  // camera itself.
  hw::Transform* eyesPivot_ = nullptr;

  hw::Task StartCor();
  hw::Task LandingCor();
  hw::Task WaitHideThenCatchCor();
  hw::Task WakeUpCor();
  hw::Task ClimbingCor(LadderHelper* ladder);
  hw::Task ApproachCor(hw::Transform* target);
  hw::Task HideProcessCor(HidePlace* place);
  hw::Task UnhideProcessCor();
};
