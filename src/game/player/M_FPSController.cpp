/*
 * Moves the player's body and runs everything that may take it over: ladders, hiding, being caught
 * and waking up, and carrying or throwing items. HUD and enemy events enter through the
 * subscriptions made in OnCreate; OnUpdate turns the view and sets animation speed and stamina,
 * OnFixedUpdate moves the capsule, and OnLateUpdate copies the pose to the save record. Longer
 * sequences are coroutines that take control through disableControllers and lockCameraMove and
 * must give it back at their end. A sequence that turns the body must also bring m_LookController
 * and lookedBody_ into line with it, and a catch-up stops the other sequences by task name.
 */
#include "game/player/M_FPSController.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "engine/system/Log.h"
#include "engine/system/Random.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/enemy/CalcNavMeshPathLength.h"
#include "game/enemy/NoiseMeterController.h"
#include "game/player/HidePlace.h"
#include "game/player/LadderHelper.h"
#include "game/player/M_UIElementsController.h"
#include "game/player/PlayerRaycaster.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/M_Inventory.h"
#include "game/story/GlobalSettings.h"
#include "game/story/SaveController.h"
#include "game/story/SaveDisableZoneHelper.h"
#include "game/story/StoryLineHelper.h"
#include "game/text/PopUp.h"
#include "game/text/PopUpMassages.h"

namespace {
// These ids are computed at compile time from the parameter names, so the per-frame animator calls
// pass numbers. A name must match the animator's parameter exactly.
constexpr uint32_t kSpeed = hw::Animator::ParamId("Speed");
constexpr uint32_t kCrouch = hw::Animator::ParamId("Crouch");
constexpr uint32_t kClimbing = hw::Animator::ParamId("Climbing");
constexpr uint32_t kClimbingToTop = hw::Animator::ParamId("ClimbingToTop");
constexpr uint32_t kClimbingFromTop = hw::Animator::ParamId("ClimbingFromTop");
constexpr uint32_t kCatchUP = hw::Animator::ParamId("CatchUP");
constexpr uint32_t kClimbingSpeed = hw::Animator::ParamId("ClimbingSpeed");

// The player's own layer: its rays never see its own capsule there.
constexpr int kPlayerLayer = 8;
// The inverted mask takes in the other layers. Without it the rays that start at the feet or
// inside the capsule could hit the player and report ground or a ceiling that is not there.
constexpr uint32_t kNotPlayer = ~hw::Physics::Layer(kPlayerLayer);
const glm::vec3 kDown{0, -1, 0};
const glm::vec3 kUp{0, 1, 0};

// The registered reader looks up Instance on each read instead of capturing a player, so it stays
// valid when the player is replaced and gives Null while there is none.
template <class F> void AddPlayerStatic(const char* name, F read) {
  hw::Registry::Get().AddStatic({name, [read] {
                                   M_FPSController* p = M_FPSController::Instance;
                                   return p ? read(*p) : hw::StateValue::Null();
                                 }});
}

glm::vec3 RotateTowards(const glm::vec3& from, const glm::vec3& to, float maxRadians) {
  glm::vec3 a = glm::normalize(from), b = glm::normalize(to);
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
  // clamp prevents that.
  float angle = std::acos(glm::clamp(glm::dot(a, b), -1.0f, 1.0f));
  if (angle <= maxRadians) return b;
  glm::vec3 axis = glm::cross(a, b);
  if (glm::length(axis) < 1e-6f) axis = glm::vec3(0, 1, 0);  // opposite: turn about the vertical
  return glm::normalize(glm::angleAxis(maxRadians, glm::normalize(axis)) * a);
}
}  // namespace

// horizontalSpeed and lookPitch are worked out at each read, while the exposed members are read as
// they stand. The statics at the end give the same state without naming a player object.
HW_COMPONENT(M_FPSController) {
  t.Field("joyAxisXName", &M_FPSController::joyAxisXName)
      .Field("joyAxisYName", &M_FPSController::joyAxisYName)
      .Field("horizontalAxisName", &M_FPSController::horizontalAxisName)
      .Field("verticalAxisName", &M_FPSController::verticalAxisName)
      .Field("speed", &M_FPSController::speed)
      .Field("crouchSpeed", &M_FPSController::crouchSpeed)
      .Field("jumpSpeed", &M_FPSController::jumpSpeed)
      .Field("moveGravity", &M_FPSController::moveGravity)
      .Field("gravityMultiplyer", &M_FPSController::gravityMultiplyer)
      .Field("throwCoef", &M_FPSController::throwCoef)
      .Field("respawnPoints", &M_FPSController::respawnPoints)
      .Field("stepLenght", &M_FPSController::stepLenght)
      .Field("crouchStepLenght", &M_FPSController::crouchStepLenght)
      .Field("walk_footsteps", &M_FPSController::walk_footsteps)
      .Field("crouch_footsteps", &M_FPSController::crouch_footsteps)
      .Field("jumpSound", &M_FPSController::jumpSound)
      .Field("landingSound", &M_FPSController::landingSound)
      .Field("stamina", &M_FPSController::stamina)
      .Field("lookSensitivity", &M_FPSController::lookSensitivity)
      .Field("minPitch", &M_FPSController::minPitch)
      .Field("maxPitch", &M_FPSController::maxPitch)
      .Expose("crouch", &M_FPSController::crouch)
      .Expose("hiden", &M_FPSController::hiden)
      .Expose("hideInProcess", &M_FPSController::hideInProcess)
      .Expose("climbing", &M_FPSController::climbing)
      .Expose("inJump", &M_FPSController::inJump)
      .Expose("staminaAutoRestored", &M_FPSController::staminaAutoRestored)
      .Expose("lastPointOnNavMesh", &M_FPSController::lastPointOnNavMesh)
      .Expose("moveDirection", &M_FPSController::moveDirection)
      .Expose("currentStepCycleLenght", &M_FPSController::currentStepCycleLenght)
      .Expose("temporaryHidePlace", &M_FPSController::temporaryHidePlace)
      .ExposeGetter("horizontalSpeed",
                    [](const M_FPSController& p) {
                      // The vertical part is dropped, so falling or the constant downward push on
                      // the ground does not count as speed. Without a mover the speed is zero.
                      glm::vec3 v = p.m_characterMover ? p.m_characterMover->Velocity() : glm::vec3(0.0f);
                      return float(glm::length(glm::vec2(v.x, v.z)));
                    })
      .ExposeGetter("lookPitch", [](const M_FPSController& p) { return p.m_LookController.Pitch(); })
      .Method("CrouchOnOff", &M_FPSController::CrouchOnOff)
      .Method("SetClimbing", &M_FPSController::SetClimbing)
      .Method("HideProcessStart", &M_FPSController::HideProcessStart)
      .Method("UnhideProcessStart", &M_FPSController::UnhideProcessStart);
  // The one player's state by class, as scripts name it.
  AddPlayerStatic("M_FPSController.hiden", [](M_FPSController& p) { return hw::StateValue::Bool(p.hiden); });
  AddPlayerStatic("M_FPSController.hideInProcess",
                  [](M_FPSController& p) { return hw::StateValue::Bool(p.hideInProcess); });
  AddPlayerStatic("M_FPSController.crouch", [](M_FPSController& p) { return hw::StateValue::Bool(p.crouch); });
  AddPlayerStatic("M_FPSController.climbing", [](M_FPSController& p) { return hw::StateValue::Bool(p.climbing); });
  AddPlayerStatic("M_FPSController.stamina", [](M_FPSController& p) { return hw::StateValue::Number(p.stamina); });
  AddPlayerStatic("M_FPSController.staminaAutoRestored",
                  [](M_FPSController& p) { return hw::StateValue::Bool(p.staminaAutoRestored); });
}

M_FPSController::M_FPSController() = default;
M_FPSController::~M_FPSController() = default;

// ---- lifecycle ----------------------------------------------------------------------------

void M_FPSController::OnCreate() {
  // An object that does not get the instance stops here: it subscribes to nothing and its
  // component pointers stay unset.
  if (!hw::ClaimInstance(Instance, this)) return;
  using H = M_UIElementsController;
  // Hiding and leaving share one event, and their guards decide which of them acts. In the open,
  // the hide handler sets hiden and hideInProcess, so the unhide handler then refuses; in a hide
  // place the hide handler refuses because hiden is set.
  SubscribeWhileEnabled(H::keyHoleActivate, &M_FPSController::HideProcessStart);
  SubscribeWhileEnabled(H::keyHoleActivate, &M_FPSController::UnhideProcessStart);
  SubscribeWhileEnabled(H::useGrabButtonClick, &M_FPSController::PickUpItem);
  SubscribeWhileEnabled(H::throwButtonClick, &M_FPSController::ThrowButtonClickReaction);
  SubscribeWhileEnabled(H::throwButtonDown, &M_FPSController::ThrowButtonHoldStartReaction);
  SubscribeWhileEnabled(H::throwButtonUp, &M_FPSController::ThrowButtonHoldFinishReaction);
  SubscribeWhileEnabled(H::useGrabButtonClick, &M_FPSController::UseCurrentItem);
  SubscribeWhileEnabled(H::useGrabButtonDown, &M_FPSController::UseCurrentItemWithIUsedObj);
  SubscribeWhileEnabled(H::interactWithLadder, &M_FPSController::SetClimbing);
  SubscribeWhileEnabled(AI_Enemy_Controller::catchUPEvent, &M_FPSController::CatchUPStart);
  SubscribeWhileEnabled(AI_Enemy_Controller::catchUPFinishEvent, &M_FPSController::CatchUPFinish);
  audioSource = GetComponent<hw::AudioSource>();
  m_animator = GetComponent<hw::Animator>();
  // The animator may sit on the body or on a child; the body's own one wins.
  if (!m_animator) m_animator = GetComponentInChildren<hw::Animator>(true);
  m_characterMover = GetComponent<hw::CharacterMover>();
  playerTransform = transform;
  m_Camera = GetComponentInChildren<hw::Camera>(true);
  hw::Transform* cam = m_Camera ? m_Camera->transform : nullptr;
  SubscribeWhileEnabled(GlobalSettings::SensitivityChanged, &M_FPSController::ApplySensitivity);
  ApplySensitivity();
  m_LookController.minPitch = minPitch;
  m_LookController.maxPitch = maxPitch;
  m_LookController.Init(transform, cam);
  lookedBody_ = transform->LocalRotation();
  if (m_characterMover) {
    startCharacterMoverHeight = m_characterMover->height;
    startCharConRadius = m_characterMover->radius;
  }
  if (cam) {
    rightHandItemPlace = cam->FindDeep("RightHandItemPlace");
    leftHandItemPlace = cam->FindDeep("LeftHandItemPlace");
    twoHandsItemPlace = cam->FindDeep("TwoHandsItemPlace");
    // Crouching lowers this pivot. It is the camera's parent, unless that is missing or is the
    // body itself, which must not be lowered; then the camera stands in. The height recorded next
    // is the standing height OnUpdate returns to.
    eyesPivot_ = cam->Parent() && cam->Parent() != transform ? cam->Parent() : cam;
    cameraStandY_ = eyesPivot_->LocalPosition().y;
  }
  childPointsParent = transform->Find("childPointsParent");
  if (rightHandItemPlace) {
    rightHandStartPosition = rightHandItemPlace->LocalPosition();
    rightHandStartAngles = rightHandItemPlace->LocalEulerAngles();
  }
  if (leftHandItemPlace) {
    leftHandStartPosition = leftHandItemPlace->LocalPosition();
    leftHandStartAngles = leftHandItemPlace->LocalEulerAngles();
  }
  if (twoHandsItemPlace) {
    twoHandsItemPlaceStartPos = twoHandsItemPlace->LocalPosition();
    twoHandsItemStartAngle = twoHandsItemPlace->LocalEulerAngles();
  }
  rigidBody = GetComponent<hw::Rigidbody>();
  hw::Input::SetStickAxisNames(joyAxisXName, joyAxisYName);
  // The names are resolved to axis handles once, and Stick and the ladder loop read through the
  // handles. Changing the names later has no effect on these.
  axisX_ = hw::Input::Axis(joyAxisXName);
  axisY_ = hw::Input::Axis(joyAxisYName);
  // The test looks up Instance when it is called, so it holds no pointer to this object and
  // answers false once no player exists.
  SaveDisableZoneHelper::isPlayerCollider = [](hw::Collider* other) {
    return Instance && other && other->gameObject == Instance->gameObject;
  };
}

void M_FPSController::ApplySensitivity() {
  // The engine's look delta is in degrees already, so the stored value is taken relative to
  // its default: 0.25 looks at the authored speed, 0.5 twice as fast. A damaged value (not a
  // number, or out of the slider's range) is brought back into it.
  float s = GlobalSettings::Sensitivity();
  // This must come before the clamp: NaN compares false with both bounds and would pass through
  // std::clamp unchanged. An infinite value also becomes the default here rather than the nearer
  // bound.
  if (!std::isfinite(s)) s = 0.25f;
  // With the division by 0.25 below, this range gives factors from 0.1 to 2 on the authored
  // lookSensitivity.
  s = std::clamp(s, 0.025f, 0.5f);
  m_LookController.sensitivity = lookSensitivity * s / 0.25f;
}

void M_FPSController::OnEnable() {
  // In play the mouse turns the view; menus release it again.
  hw::Input::SetCursorCaptured(true);
}

void M_FPSController::OnDisable() {
  hw::Input::SetCursorCaptured(false);
}

void M_FPSController::OnStart() {
  AI_Enemy_Controller* enemy = AI_Enemy_Controller::Instance;
  // Until this object exists EnemyCanReach answers false, so nothing before OnStart can move
  // lastPointOnNavMesh. A level without an enemy passes a null agent.
  calcNavMeshPathLength = std::make_unique<CalcNavMeshPathLength>(enemy ? enemy->agent : nullptr);
  StartTask(StartCor(), "StartCor");
}

// Puts the player at the saved place one frame after the start, unless the "Arrival" quest is
// active, and then seeds lastPointOnNavMesh. Without a story helper the saved place is used as
// well. The seed is the player's position if the enemy has a complete path there, otherwise the
// result of a search around it.
hw::Task M_FPSController::StartCor() {
  co_await hw::NextFrame();
  StoryLineHelper* story = StoryLineHelper::Instance;
  if (!(story && story->IsInActiveQuests("Arrival"))) {
    hw::Log("Load Player Location True");
    // The record as the file said: the per-frame pose copy has already written over saveData.
    // A record that was never loaded has no rotation, and the authored start place stands.
    if (SaveController* save = SaveController::Instance) {
      const SaveData& d = save->loadedData;
      // The glm constructor takes w first, unlike the X, Y, Z, W order in which CopyPoseToSave
      // writes the record.
      glm::quat q(d.playerRotation_W, d.playerRotation_X, d.playerRotation_Y, d.playerRotation_Z);
      // A stored rotation has length 1 and an empty one length 0, so 0.5 tells them apart with
      // room for rounding. It also keeps normalize from dividing by zero.
      if (glm::length(q) > 0.5f)
        RestorePlace({d.playerPosition_X, d.playerPosition_Y, d.playerPosition_Z}, glm::normalize(q),
                     d.playerParentTransformName.value_or("null"));
    }
  }
  lastPointOnNavMesh = transform->Position();
  if (EnemyCanReach(lastPointOnNavMesh)) co_return;
  lastPointOnNavMesh = SearchPointOnNavMesh();
}

// The saved pose is a world pose, so it is applied before the parent is attached. A parent name of
// "null", or one no object answers to, leaves the player without a parent.
void M_FPSController::RestorePlace(const glm::vec3& position, const glm::quat& rotation,
                                   const std::string& parentName) {
  transform->SetPositionAndRotation(position, rotation);
  m_LookController.ResetTo(transform->Rotation());
  lookedBody_ = transform->LocalRotation();
  hw::GameObject* parent = parentName == "null" ? nullptr : hw::GameObject::Find(parentName);
  transform->SetParent(parent ? parent->transform : nullptr, true);
  // The local rotation depends on the parent, so the value taken before SetParent may no longer
  // fit.
  lookedBody_ = transform->LocalRotation();
  m_LookController.Init(transform, m_Camera ? m_Camera->transform : nullptr);
}

// This is the test behind lastPointOnNavMesh: a position is recorded there during play only if it
// passes.
bool M_FPSController::EnemyCanReach(const glm::vec3& p) {
  return calcNavMeshPathLength && calcNavMeshPathLength->IsPathComplete(p);
}

// Finds the walkable spot below a point: first the ground within 10 m straight down, then the
// nearest mesh position within 1 m of that hit. On failure onMesh is left untouched, so callers
// must check the result.
bool M_FPSController::ProbeDown(const glm::vec3& point, glm::vec3& onMesh) {
  hw::RaycastHit hit;
  if (!hw::Physics::Raycast(point, kDown, hit, 10.0f, kNotPlayer)) return false;
  hw::NavMeshHit nh;
  if (!hw::NavMesh::SamplePosition(hit.point, nh, 1.0f, hw::NavMesh::AllAreas)) return false;
  onMesh = nh.position;
  return true;
}

// Looks for a place the enemy can reach near the player, nearest distance first: 1 to 5 m out,
// trying forward, right, left and back at each. The first reachable spot wins, so a good one 1 m
// behind beats one 2 m ahead. If none is found the player's own position is returned, reachable or
// not.
glm::vec3 M_FPSController::SearchPointOnNavMesh() {
  const glm::vec3 pos = transform->Position();
  const glm::vec3 fwd = transform->Forward(), right = transform->Right();
  const glm::vec3 dirs[4] = {fwd, right, -right, -fwd};
  for (int d = 1; d <= 5; ++d) {
    for (const glm::vec3& dir : dirs) {
      glm::vec3 onMesh;
      if (!ProbeDown(pos + dir * float(d), onMesh)) break;  // nothing there: try further out
      if (EnemyCanReach(onMesh)) {
        std::ostringstream s;
        s << "(" << onMesh.x << ", " << onMesh.y << ", " << onMesh.z << ")";
        hw::Log(s.str());
        return onMesh;
      }
    }
  }
  return pos;
}

// ---- every frame --------------------------------------------------------------------------

glm::vec2 M_FPSController::Stick() const {
  return {hw::Input::GetAxis(axisX_), hw::Input::GetAxis(axisY_)};
}

// The view turns before the stick is used, and only while it is unlocked. A sequence that sets
// lockCameraMove can therefore turn the body itself without the look controller writing over it.
void M_FPSController::OnUpdate() {
  if (!lockCameraMove) {
    // Someone else turned the body (a teleport, a ladder's approach, a respawn): look on from
    // there instead of snapping back to the old aim.
    if (transform->LocalRotation() != lookedBody_) m_LookController.Init(transform, m_Camera ? m_Camera->transform : nullptr);
    m_LookController.LookUpdate();
    // Remembers the rotation this method left behind, so that a difference in the next frame can
    // only come from other code.
    lookedBody_ = transform->LocalRotation();
  }
  const float m = glm::length(Stick());
  if (!climbing && !disableControllers) {
    // A slight tilt is raised to 0.45: a stick at 0.2 animates at 0.45, while 0.005 counts as rest
    // and passes unchanged. SetSpeedParam also stores the value for the step cycle and the
    // loudness of the footsteps.
    float v = (m > 0.01f && m < 0.45f) ? 0.45f : m;
    // The same 0.6 by which OnFixedUpdate cuts the speed of an exhausted player, so legs and
    // movement agree.
    if (!crouch && staminaAutoRestored) v = 0.6f;
    SetSpeedParam(v);
  }
  // A frozen player (caught, in a cut scene) does not run, whatever the stick says: stamina
  // recovers as if standing still.
  UpdateStamina(disableControllers ? 0.0f : m, hw::Time::deltaTime);
  // The eyes come down with a crouch (the capsule is half as tall).
  if (eyesPivot_ && cameraStandY_ > 0.0f) {
    glm::vec3 p = eyesPivot_->LocalPosition();
    float want = crouch ? cameraStandY_ * 0.5f : cameraStandY_;
    if (p.y != want) {
      // The eyes travel at 3 m/s instead of jumping: from a standing height of 1.6 m down to 0.8 m
      // takes about 0.27 s. Reversing the crouch halfway goes on from the height reached.
      p.y = hw::math::MoveTowards(p.y, want, 3.0f * hw::Time::deltaTime);
      eyesPivot_->SetLocalPosition(p);
    }
  }
}

void M_FPSController::SetSpeedParam(float v) {
  animSpeed_ = v;
  if (m_animator) m_animator->SetFloat(kSpeed, v);
}

// Stamina runs from 0 to 100. Upright with the stick past 0.6 it drains by 2 * m per second, so at
// full tilt 100 lasts 50 s. Otherwise it recovers by 1.25 * k per second: standing still gives
// 9.375, which fills an empty bar in about 11 s, a slow walk 6.25 and a brisker one 3.125.
// Crouching recovers at the two higher rates.
void M_FPSController::UpdateStamina(float m, float dt) {
  if (!crouch && m > 0.6f) {
    stamina -= 2.0f * m * dt;
  } else {
    // Cleared on trust; the test at the end sets it again while stamina is still below 0.1.
    staminaAutoRestored = false;
    float k;
    if (crouch) {
      k = m > 0.1f ? 5.0f : 7.5f;
    } else if (m > 0.5f) {
      k = 2.5f;
    } else if (m > 0.1f) {
      k = 5.0f;
    } else {
      k = 7.5f;
    }
    stamina += dt * 1.25f * k;
  }
  stamina = glm::clamp(stamina, 0.0f, 100.0f);
  // Exhaustion sets in at the bottom of the range. While the stick stays past 0.6 stamina stays at
  // 0 and the player remains slowed; easing off or crouching lets it rise, and the flag falls once
  // it reaches 0.1.
  if (stamina < 0.1f) staminaAutoRestored = true;
}

// ---- every physics step -------------------------------------------------------------------

void M_FPSController::OnFixedUpdate() {
  // With the controls disabled the mover is not driven at all, gravity included, so hiding and
  // climbing sequences can place the body by its transform.
  if (disableControllers || !m_characterMover) return;
  const float dt = hw::Time::deltaTime;
  // Crouching takes precedence over exhaustion. With a speed of 5 an exhausted player walks at 3.
  const float s = crouch ? crouchSpeed : (staminaAutoRestored ? speed * 0.6f : speed);
  const glm::vec2 stick = Stick();
  // moveDirection lives on between steps because its vertical part carries the fall or jump speed.
  // Only the sideways and forward parts are replaced from the stick, in the body's own axes, so
  // movement follows the view at once.
  glm::vec3 local = transform->InverseTransformDirection(moveDirection);
  local.x = s * stick.x;
  local.z = s * stick.y;
  moveDirection = transform->TransformDirection(local);
  moveDirection.y = local.y;  // the body only turns about the vertical
  if (m_characterMover->IsGrounded()) {
    // On the ground the fall speed is replaced by a constant push downwards, so it does not build
    // up while standing. This must precede the jump, which overwrites the same component.
    moveDirection.y = -moveGravity;
    M_UIElementsController* hud = M_UIElementsController::Instance;
    if (hud && hud->jumpButtonPressed) {
      Jump();
      hud->jumpButtonPressed = false;
    }
    if (inJump) {
      inJump = false;
      PlayLandingSound();
    }
  } else {
    // Gravity adds to the kept vertical speed on each airborne step, which bends a jump into an
    // arc.
    moveDirection += hw::Physics::Gravity() * gravityMultiplyer * dt;
    // Leaving the ground counts as a jump or fall only when nothing lies within 1 m below, so
    // walking down a step does not bring on the landing noise.
    if (!GroundWithinReach()) inJump = true;
  }
  // The step cycle follows the move because it reads the mover's velocity.
  m_characterMover->Move(moveDirection * dt);
  StepCycle();
}

bool M_FPSController::GroundWithinReach() const {
  // Five rays a little apart, from just above the feet: one ray straight down can slip through
  // the edge where two pieces of ground meet, or start in a floor it stands on, and report a hop
  // on flat ground as a fall. The ground counts as reached within 1 m below the feet.
  constexpr float kLift = 0.05f, kSpread = 0.1f;
  const glm::vec3 feet = transform->Position() + glm::vec3(0, kLift, 0);
  const glm::vec3 offsets[5] = {{0, 0, 0}, {kSpread, 0, 0}, {-kSpread, 0, 0}, {0, 0, kSpread}, {0, 0, -kSpread}};
  for (const glm::vec3& o : offsets)
    if (hw::Physics::Raycast(feet + o, kDown, 1.0f + kLift, kNotPlayer)) return true;
  return false;
}

// Replaces the vertical speed and, while the player is still at the take-off spot, records that
// spot as the last reachable point if the enemy can get there.
void M_FPSController::Jump() {
  inJump = true;
  moveDirection.y = jumpSpeed;
  if (audioSource) {
    audioSource->SetVolume(1.0f);
    if (jumpSound) audioSource->PlayOneShot(jumpSound);
  }
  lastPointOnNavMesh = BeforeJumpPosition();
}

// The current position if the enemy can reach it, otherwise the last one that passed. Jumping,
// crouching and climbing take it before they change where or how the player stands.
glm::vec3 M_FPSController::BeforeJumpPosition() {
  glm::vec3 p = transform->Position();
  return EnemyCanReach(p) ? p : lastPointOnNavMesh;
}

void M_FPSController::MakeNoise(float level) {
  if (NoiseMeterController::Instance) NoiseMeterController::Instance->NoiseLevel(level);
}

void M_FPSController::PlayLandingSound() {
  // The body settling on the floor as the game starts must not be heard or count as noise.
  if (hw::Time::frameCount <= 1) return;
  if (audioSource) {
    audioSource->SetVolume(1.0f);
    if (landingSound) audioSource->PlayOneShot(landingSound);
  }
  MakeNoise(1.0f);
  StartTask(LandingCor(), "LandingCor");
}

hw::Task M_FPSController::LandingCor() {
  // A landing is two beats: the sound and the full noise level come again 0.05 s after the first.
  co_await hw::Seconds(0.05);
  if (audioSource) {
    audioSource->SetVolume(1.0f);
    if (landingSound) audioSource->PlayOneShot(landingSound);
  }
  MakeNoise(1.0f);
}

// Measures the way walked since the last footstep and plays one when it reaches the step length.
// With a speed of 4 and a step length of 2, full tilt gives a step every 0.5 s, and the lowest
// pace of 0.45 one about every 1.1 s. Letting go of the stick resets the count, so the next walk
// begins with a whole step.
void M_FPSController::StepCycle() {
  const glm::vec2 stick = Stick();
  const bool still = stick.x == 0.0f && stick.y == 0.0f;
  if (still) currentStepCycleLenght = 0.0f;
  if (m_characterMover && m_characterMover->Velocity() != glm::vec3(0.0f) && !still) {
    float v = animSpeed_;
    float a = (v > -0.45f && v < 0.45f && v != 0.0f) ? 0.45f : std::fabs(v);
    currentStepCycleLenght += speed * a * hw::Time::deltaTime;
  }
  if (currentStepCycleLenght >= (crouch ? crouchStepLenght : stepLenght)) {
    currentStepCycleLenght = 0.0f;
    PlayFootStepAudio();
  }
}

// Picks a random clip but not the one just played. The last one sits in slot 0 and the draw starts
// at 1; the swap brings the chosen clip to the front. With four clips the draw is among slots 1 to
// 3, and with two they alternate. The caller's list is reordered by this.
hw::AudioClipRef M_FPSController::NextFootstep(std::vector<hw::AudioClipRef>& clips) {
  if (clips.empty()) return nullptr;
  if (clips.size() == 1) return clips[0];
  const int n = hw::Random::Range(1, int(clips.size()));
  std::swap(clips[size_t(n)], clips[0]);
  return clips[0];
}

void M_FPSController::PlayFootStepAudio() {
  // The animation speed serves as both the volume and the noise level the enemy side receives. A
  // crouched step is scaled by crouchSpeed / speed: at 2 against 4, a value of 0.8 becomes 0.4.
  // The test on crouchSpeed avoids a division by zero.
  float v = std::fabs(animSpeed_);
  if (crouch && crouchSpeed > 0.0f) v /= (speed / crouchSpeed);
  MakeNoise(v);
  if (!audioSource) return;
  audioSource->SetVolume(v);
  if (hw::AudioClipRef clip = NextFootstep(crouch ? crouch_footsteps : walk_footsteps)) audioSource->PlayOneShot(clip);
}

// Toggles the crouch, so callers that want the player upright check crouch first. It refuses while
// hiding, which is why HideProcessStart calls it before setting its flags. On a ladder the result
// is forced to standing.
void M_FPSController::CrouchOnOff() {
  if (blockCrouch || hiden || hideInProcess) return;
  lastPointOnNavMesh = BeforeJumpPosition();
  // Standing up needs 2 m free above the feet; with less the player stays crouched. Going down
  // needs no such test.
  if (crouch && hw::Physics::Raycast(transform->Position(), kUp, 2.0f, kNotPlayer)) return;  // no room to stand
  crouch = !crouch;
  if (climbing) crouch = false;
  if (m_animator) m_animator->SetBool(kCrouch, crouch);
  SetCapsule(crouch);
}

// Resizes the capsule with its foot in place: the center sits at half the height, so 1.8 m with
// center 0.9 becomes 0.9 m with center 0.45. The radius is capped at half the height, so 0.5 would
// become 0.45. The center's z is kept, as it may carry the shift for a held item.
void M_FPSController::SetCapsule(bool crouched) {
  if (!m_characterMover) return;
  float h = crouched ? startCharacterMoverHeight * 0.5f : startCharacterMoverHeight;
  // Crouched, the capsule is never wider than the standing one (it must get through every
  // doorway and past every piece of furniture a standing player does), nor wider than tall.
  float r = crouched ? std::min(startCharConRadius, h * 0.5f) : startCharConRadius;
  m_characterMover->height = h;
  m_characterMover->radius = r;
  m_characterMover->center = {m_characterMover->center.x, h * 0.5f, m_characterMover->center.z};
}

void M_FPSController::ResetRigidBody() {
  if (!rigidBody) return;
  rigidBody->SetVelocity(glm::vec3(0.0f));
  rigidBody->SetAngularVelocity(glm::vec3(0.0f));
}

// ---- after every frame --------------------------------------------------------------------

void M_FPSController::OnLateUpdate() {
  // The copy runs after the frame's updates, so the record holds the pose the frame ended with.
  CopyPoseToSave();
  // The path query runs only every 30th frame. An unreachable position leaves the older point in
  // place.
  if (hw::Time::frameCount % 30 == 0) {
    glm::vec3 p = transform->Position();
    if (EnemyCanReach(p)) lastPointOnNavMesh = p;
  }
}

void M_FPSController::CopyPoseToSave() {
  // Inside a no-save zone the record keeps the last pose from before it, so a save loaded later
  // does not put the player in the zone.
  if (SaveDisableZoneHelper::saveDisabled) return;
  SaveController* save = SaveController::Instance;
  if (!save) return;
  SaveData& d = save->saveData;
  const glm::vec3 p = transform->Position();
  const glm::quat q = transform->Rotation();
  d.playerPosition_X = p.x;
  d.playerPosition_Y = p.y;
  d.playerPosition_Z = p.z;
  d.playerRotation_X = q.x;
  d.playerRotation_Y = q.y;
  d.playerRotation_Z = q.z;
  d.playerRotation_W = q.w;
  hw::Transform* parent = transform->Parent();
  // The name is optional, and writing through an empty optional is undefined, so it is filled
  // first. A player without a parent is stored as "null", the word RestorePlace checks for.
  if (!d.playerParentTransformName) d.playerParentTransformName.emplace();
  *d.playerParentTransformName = parent ? parent->gameObject->name : "null";
}

// ---- catch-up -----------------------------------------------------------------------------

bool M_FPSController::EyesPlaying() const {
  // Without a HUD this is false, so the sequences that wait for the eyes go straight on.
  return M_UIElementsController::Instance && M_UIElementsController::Instance->EyesPlaying();
}

// A catch during a hide or unhide lets that sequence finish, as cutting it would leave its flags
// and the hide place half set. Any other sequence is stopped at once. The player is frozen
// immediately in both cases.
void M_FPSController::CatchUPStart() {
  if (hideInProcess) {
    StartTask(WaitHideThenCatchCor(), "WaitHideThenCatchCor");
  } else {
    StopPlayerTasks(false);
  }
  CatchUPFreeze();
}

void M_FPSController::StopPlayerTasks(bool fromWaitingTask) {
  // Every sequence of the player ends here; the waiting task that calls this ends by itself.
  for (const char* name : {"StartCor", "LandingCor", "ClimbingCor", "HideProcessCor", "UnhideProcessCor", "WakeUpCor"})
    StopTask(name);
  // The waiting task must not stop itself, or it would not get as far as the freeze that follows
  // its call.
  if (!fromWaitingTask) StopTask("WaitHideThenCatchCor");
  // A climb cut short by the catch is over: the wake-up is on the ground.
  climbing = false;
}

// OnUpdate leaves the animation speed alone while the controls are disabled, so it is zeroed here;
// otherwise a player caught running would keep running on the spot. The ladder flags are cleared
// because a stopped climb can no longer do so itself.
void M_FPSController::CatchUPFreeze() {
  if (crouch) CrouchOnOff();
  if (m_animator) {
    m_animator->SetBool(kCrouch, false);
    m_animator->SetBool(kClimbing, false);
    m_animator->SetBool(kClimbingToTop, false);
    m_animator->SetBool(kClimbingFromTop, false);
  }
  SetSpeedParam(0.0f);
  lockCameraMove = true;
  disableControllers = true;
  m_LookController.ResetTo(transform->Rotation());
}

hw::Task M_FPSController::WaitHideThenCatchCor() {
  while (hideInProcess) co_await hw::NextFrame();
  // The freeze is repeated because leaving a hide place ends by enabling the controls, which
  // undoes the one made when the catch began.
  StopPlayerTasks(true);
  CatchUPFreeze();
}

void M_FPSController::CatchUPFinish() { StartTask(WakeUpCor(), "WakeUpCor"); }

// Carries the caught player to a respawn point and back into play. It clears the hiding state,
// moves the body, advances the clock by 8 hours, plays the wake-up animation, opens the eyes and
// gives back the controls 10 s later. The controls stay as CatchUPFreeze left them until then.
hw::Task M_FPSController::WakeUpCor() {
  if (temporaryHidePlace) {
    temporaryHidePlace->CloseAllAttachedDoors();
    temporaryHidePlace = nullptr;
  }
  hiden = false;
  hideInProcess = false;
  AI_Enemy_Controller::currentHidePlace = nullptr;
  ShowAimDot();
  // The animator is off while the body is moved, and comes back only after the frame has ended and
  // the old velocities are cleared.
  if (m_animator) m_animator->SetEnabled(false);
  if (!respawnPoints.empty()) {
    hw::Transform* point = respawnPoints[size_t(hw::Random::Range(0, int(respawnPoints.size())))];
    // With no respawn points, or an empty entry drawn, the player wakes where the catch ended.
    if (point) transform->SetPosition(point->Position());
  }
  glm::vec3 e = transform->EulerAngles();
  // Only the heading is kept, so a body left tilted by the catch stands upright again.
  transform->SetEulerAngles({0.0f, e.y, 0.0f});
  co_await hw::EndOfFrame();

  ResetRigidBody();
  if (m_animator) m_animator->SetEnabled(true);
  TimeNWeatherController::AdvanceHours(8.0f);
  co_await hw::NextFrame();

  // The flag is held for one frame as a trigger; left on, it could start the animation again.
  if (m_animator) m_animator->SetBool(kCatchUP, true);
  co_await hw::NextFrame();
  if (m_animator) m_animator->SetBool(kCatchUP, false);
  co_await hw::Seconds(0.5);

  if (M_UIElementsController::Instance) M_UIElementsController::Instance->EyesOpen("Eyes_Open");
  while (EyesPlaying()) co_await hw::NextFrame();

  // The look controller takes over the body's present heading, and lookedBody_ with it, so the
  // view does not jump when the camera is unlocked.
  m_LookController.ResetTo(transform->Rotation());
  lookedBody_ = transform->LocalRotation();
  co_await hw::Seconds(10.0);

  lockCameraMove = false;
  disableControllers = false;
  // Saved last, when OnLateUpdate has had the whole wait to copy the new pose into the record.
  if (SaveController::Instance) SaveController::Instance->Save();
}

// Brings the HUD back from the key-hole icon to the plain white dot, keeping whatever opacity the
// dot had.
void M_FPSController::ShowAimDot() {
  M_UIElementsController* hud = M_UIElementsController::Instance;
  if (!hud) return;
  if (hud->keyHole) hud->keyHole->SetActive(false);
  if (hud->center) {
    hud->center->gameObject->SetActive(true);
    hud->center->color = glm::vec4(1.0f, 1.0f, 1.0f, hud->center->color.a);
  }
}

// ---- ladders ------------------------------------------------------------------------------

void M_FPSController::Climbing(bool value) {
  climbing = value;
  if (value) StartClimbing();
}

// One button both mounts and leaves. Turning climbing off starts nothing here: the loop in
// ClimbingCor sees the flag and walks the player off at the nearer end.
void M_FPSController::SetClimbing() {
  climbing = !climbing;
  if (climbing) StartClimbing();
}

void M_FPSController::StartClimbing() {
  if (crouch) CrouchOnOff();
  lastPointOnNavMesh = BeforeJumpPosition();
  LadderHelper* ladder = PlayerRaycaster::ladderHelper;
  // ClimbingCor uses all three spots without checking them, so a ladder lacking one is refused
  // here and the flag taken back.
  if (!ladder || !ladder->PointUp || !ladder->PointDown || !ladder->StartPointToDescend) {
    climbing = false;  // nothing to climb
    return;
  }
  StartTask(ClimbingCor(ladder), "ClimbingCor");
}

void M_FPSController::StopClimbing() {
  disableControllers = false;
  lockCameraMove = false;
}

// Glides the body to a spot and its facing, at up to 2 m/s and 2 rad/s, and ends when both are
// close enough. A half turn takes about 1.6 s. After 3 s it gives up where it is, so a spot more
// than about 6 m away is not reached, and the calling sequence still goes on.
hw::Task M_FPSController::ApproachCor(hw::Transform* target) {
  float timer = 0.0f;
  for (;;) {
    const glm::vec3 fwd = transform->Forward(), targetFwd = target->Forward();
    const glm::vec3 pos = transform->Position(), targetPos = target->Position();
    if (hw::math::AngleBetween(fwd, targetFwd) <= 0.1f && glm::distance(pos, targetPos) <= 0.05f) break;
    const float dt = hw::Time::deltaTime;
    transform->SetRotation(hw::math::LookRotation(RotateTowards(fwd, targetFwd, 2.0f * dt)));
    transform->SetPosition(hw::math::MoveTowards(pos, targetPos, 2.0f * dt));
    timer += dt;
    if (timer > 3.0f) break;  // an unreachable spot: go on from here
    co_await hw::NextFrame();
  }
}

// The whole climb in three parts: get onto the ladder, move along it while climbing is set, and
// step off at the nearer end. The controls are taken for its full length and returned by
// StopClimbing. Here up is the foot of the ladder and down its top.
hw::Task M_FPSController::ClimbingCor(LadderHelper* ladder) {
  disableControllers = true;
  lockCameraMove = true;
  hw::Transform* up = ladder->PointUp;
  hw::Transform* down = ladder->PointDown;
  hw::Transform* descend = ladder->StartPointToDescend;
  M_UIElementsController* hud = M_UIElementsController::Instance;
  auto interactable = [hud](bool on) {
    if (!hud) return;
    if (on) {
      hud->ButtonInteractableEnable(hud->interactButton);
    } else {
      hud->ButtonInteractableDisable(hud->interactButton);
    }
  };
  auto setBool = [this](uint32_t id, bool v) {
    if (m_animator) m_animator->SetBool(id, v);
  };
  auto climbSpeed = [this](float v) {
    if (m_animator) m_animator->SetFloat(kClimbingSpeed, v);
  };

  glm::vec3 pos = transform->Position();
  // The nearer of the foot and the upper floor tells which way the player came. From above, the
  // body first goes to the spot beside the top and then onto the ladder, with its own animation.
  hw::Transform* entry = glm::distance(pos, up->Position()) < glm::distance(pos, descend->Position()) ? up : descend;
  co_await ApproachCor(entry);
  if (entry == descend) {
    setBool(kClimbingFromTop, true);
    co_await ApproachCor(down);
    setBool(kClimbingFromTop, false);
  }
  // The approach turned the body, so the look controller starts again from the ladder's facing.
  m_LookController.ResetTo(transform->Rotation());
  lookedBody_ = transform->LocalRotation();
  setBool(kClimbing, true);

  while (climbing) {
    const float y = hw::Input::GetAxis(axisY_);
    pos = transform->Position();
    if (y != 0.0f) {
      // Pushing the stick forward heads for the top, which is PointDown. The move below covers 1
      // m/s however far the stick is tilted.
      hw::Transform* target = y > 0.0f ? down : up;
      const float dir = y > 0.0f ? 1.0f : -1.0f;
      // Within 0.3 m of the end the body stops and the interact button comes on. Further along it
      // is off, so the player cannot step off halfway.
      if (glm::distance(pos, target->Position()) > 0.3f) {
        climbSpeed(dir);
        transform->SetPosition(hw::math::MoveTowards(pos, target->Position(), hw::Time::deltaTime));
        interactable(false);
      } else {
        interactable(true);
        climbSpeed(0.0f);
      }
    } else {
      climbSpeed(0.0f);
      // At rest the margin is 0.4 m, a little wider than the stopping distance, so a player who
      // halted at an end can leave.
      interactable(glm::distance(pos, down->Position()) <= 0.4f || glm::distance(pos, up->Position()) <= 0.4f);
    }
    co_await hw::NextFrame();
  }

  pos = transform->Position();
  // Leaving at the top needs the extra walk to the upper floor; at the foot, PointUp is already
  // the place to stand.
  if (glm::distance(pos, down->Position()) < glm::distance(pos, up->Position())) {
    setBool(kClimbingToTop, true);
    co_await ApproachCor(descend);
    setBool(kClimbingToTop, false);
    setBool(kClimbing, false);
  } else {
    co_await ApproachCor(up);
    setBool(kClimbing, false);
  }
  interactable(false);
  StopClimbing();
}

// ---- hiding -------------------------------------------------------------------------------

void M_FPSController::HideProcessStart() {
  if (hiden || hideInProcess) return;
  HidePlace* place = PlayerRaycaster::hidePlace;
  if (!place) return;
  if (crouch) CrouchOnOff();
  // Both flags are set before the task starts, so the unhide handler of the same button event is
  // turned away.
  hiden = true;
  hideInProcess = true;
  AI_Enemy_Controller::currentHidePlace = place;
  StartTask(HideProcessCor(place), "HideProcessCor");
  if (M_UIElementsController::Instance) M_UIElementsController::Instance->HidePopUpFast();
  // Once the player has hidden, the hint has done its job.
  if (PopUp* hint = PopUpMassages::Instance ? PopUpMassages::Instance->GetHintByName("Hide") : nullptr)
    hint->NumbersOfDisplay(hint->showLimit);
}

void M_FPSController::UnhideProcessStart() {
  // temporaryHidePlace is set only when hiding has finished, so the unhide task can rely on it.
  if (!hiden || hideInProcess || !temporaryHidePlace) return;
  hideInProcess = true;
  StartTask(UnhideProcessCor(), "UnhideProcessCor");
}

hw::Task M_FPSController::HideProcessCor(HidePlace* place) {
  // Walking stays disabled after this task ends, for as long as the player is hidden;
  // UnhideProcessCor enables it again. The camera is not locked, so the player can look around.
  disableControllers = true;
  M_UIElementsController* hud = M_UIElementsController::Instance;
  if (hud) hud->EyesClose("Eyes_Close");
  while (EyesPlaying()) co_await hw::NextFrame();

  // The move happens behind closed eyes. The place's deltaAngle is added to its rotation
  // afterwards, as Euler angles.
  transform->SetPositionAndRotation(place->hidePosition, place->hideRotation);
  transform->SetEulerAngles(transform->EulerAngles() + place->deltaAngle);
  m_LookController.Init(transform, m_Camera ? m_Camera->transform : nullptr);
  lookedBody_ = transform->LocalRotation();
  if (hud) hud->EyesOpen("Eyes_Open");
  while (EyesPlaying()) co_await hw::NextFrame();

  place->CloseAllAttachedDoors();
  // The place is stored before hideInProcess falls, since leaving needs both.
  temporaryHidePlace = place;
  hideInProcess = false;
}

hw::Task M_FPSController::UnhideProcessCor() {
  M_UIElementsController* hud = M_UIElementsController::Instance;
  if (hud) hud->EyesClose("Eyes_Close");
  while (EyesPlaying()) co_await hw::NextFrame();

  // A place without an exit spot lets the player out where the body already is.
  if (hw::Transform* out = temporaryHidePlace->unhidePlace)
    transform->SetPositionAndRotation(out->Position(), out->Rotation());
  m_LookController.Init(transform, m_Camera ? m_Camera->transform : nullptr);
  lookedBody_ = transform->LocalRotation();
  if (hud) hud->EyesOpen("Eyes_Open");
  while (EyesPlaying()) co_await hw::NextFrame();

  temporaryHidePlace->CloseAllAttachedDoors();
  // Cleared only after its last use, and hiden falls after the eyes are open, so no new hide can
  // begin during the sequence.
  temporaryHidePlace = nullptr;
  hiden = false;
  hideInProcess = false;
  disableControllers = false;
  AI_Enemy_Controller::currentHidePlace = nullptr;
  ShowAimDot();
}

// ---- items ---------------------------------------------------------------------------------

void M_FPSController::PickUpItem() {
  InventoryItem* item = PlayerRaycaster::inventoryItem;
  if (item && M_Inventory::Instance) M_Inventory::Instance->AddToInventory(item, false);
}

// While an item is held the capsule reaches forward under it, so the item does not poke
// through walls the player stands against.
constexpr float kHeldItemShift = 0.4f;

// Adds to the center instead of setting it, so each shift forward needs exactly one back.
// ikIsEnabled keeps that balance: taking a second item while one is held does not move the capsule
// to 0.8.
void M_FPSController::ShiftCapsule(float dz) {
  if (!m_characterMover) return;
  m_characterMover->center.z += dz;
}

void M_FPSController::TakeInHandItem(InventoryItem* item) {
  M_Inventory* inv = M_Inventory::Instance;
  if (!item || !inv) return;
  inv->TakeInHand(item);
  if (!ikIsEnabled) ShiftCapsule(kHeldItemShift);
  ikIsEnabled = true;
}

void M_FPSController::HideItem(InventoryItem* item) {
  M_Inventory* inv = M_Inventory::Instance;
  if (!item || !inv) return;
  inv->BackItemToInventory(item);
  if (ikIsEnabled) ShiftCapsule(-kHeldItemShift);
  ikIsEnabled = false;
}

void M_FPSController::ReplaceItemInHands(InventoryItem* newItem) {
  // An item that has an inventoryObject goes back to the inventory; another is dropped with the
  // click's force. Both ways undo the capsule shift, which TakeInHandItem then applies again for
  // the new item.
  if (InventoryItem* current = M_Inventory::currentInvItem) {
    if (current->inventoryObject)
      HideItem(current);
    else
      ThrowAwayTheItem(current, 1.0f);
  }
  TakeInHandItem(newItem);
}

void M_FPSController::ThrowButtonClickReaction() {
  if (InventoryItem* item = M_Inventory::currentInvItem) ThrowAwayTheItem(item, 1.0f);
}

void M_FPSController::ThrowButtonHoldFinishReaction() {
  InventoryItem* item = M_Inventory::currentInvItem;
  M_UIElementsController* hud = M_UIElementsController::Instance;
  // The force grows with the HUD's hold circle: a throwCoef of 12 at progress 0.5 gives 6.
  if (item && hud) ThrowAwayTheItem(item, throwCoef * hud->CircleProgress());
}

void M_FPSController::ThrowAwayTheItem(InventoryItem* item, float force) {
  M_Inventory* inv = M_Inventory::Instance;
  if (!item || !inv) return;
  inv->DeleteItemFromInventory(item, nullptr, true);
  // Above a force of 1 the item flies where the camera looks, up or down included. A click passes
  // exactly 1 and so drops it along the body's heading, as does a hold so short that the product
  // stays at 1 or below.
  glm::vec3 dir = force > 1.0f && m_Camera ? m_Camera->transform->Forward() : transform->Forward();
  if (glm::length(dir) > 1e-6f) dir = glm::normalize(dir);
  if (item->rigidBody) item->rigidBody->AddForce(dir * force, hw::ForceMode::Impulse);
  if (ikIsEnabled) ShiftCapsule(-kHeldItemShift);
  ikIsEnabled = false;
}

void M_FPSController::UseCurrentItem() {
  if (M_Inventory* inv = M_Inventory::Instance) inv->UseCurrentUsableItem();
}

void M_FPSController::UseCurrentItemWithIUsedObj() {
  // Needs both a targeted object and an item in hand; with either missing the press does nothing.
  if (PlayerRaycaster::usedObject && M_Inventory::currentInvItem) M_Inventory::currentInvItem->Use();
}
