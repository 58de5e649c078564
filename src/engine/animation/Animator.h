#pragma once
// The animator: named bool and float parameters, as scripts set them, drive procedural poses
// of a figure's bones (see Rig.h and Figures.h), evaluated by AnimationSystem after every
// frame's late updates.
//
// What the parameters mean is the game's: an AnimationTable (AnimationTable.h, read from
// data/animation/) declares them, the postures, which parameters move a figure between
// postures, and each posture's pose. An animator declares the table's parameters when it is
// made; any other name a script sets is stored and readable, and drives nothing. Every
// change of posture is blended over a fraction of a second, so poses never pop.
//
// Per-frame calls should use ids: `static const auto kSpeed = Animator::ParamId("Speed");`.
// Scene files:
//   component Animator {
//     avatar "Model"                // the model below this object; default: search all children
//     speed 1
//     clipStates ["Disable: MenuHide | MenuShow"]
//   }
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/AnimationTable.h"
#include "engine/animation/Rig.h"
#include "engine/animation/TransformWatch.h"
#include "engine/scene/Component.h"
#include "engine/scene/InstanceList.h"
#include "engine/tasks/Event.h"

namespace hw {

class Animator;
class ClipAnimation;
struct HumanoidLook;
struct QuadrupedLook;

enum class AvatarIKGoal : uint8_t { LeftHand, RightHand };

// A component on the animator's object that places the hands each frame (holding items).
class IAnimatorIK {
 public:
  virtual ~IAnimatorIK() = default;
  // Called in the hand-target pass, after the pose and before the hands are solved; the
  // weights start at 0 in every pass, so a frame without calls leaves the animated hands.
  virtual void OnAnimatorIK(Animator& animator) = 0;
};

class Animator : public Component {
 public:
  enum class ParamType : uint8_t { Float, Bool, Trigger };

  // FNV-1a: stable across runs, usable in constant expressions.
  static constexpr uint32_t ParamId(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
    return h;
  }

  Animator();
  ~Animator() override;

  // ---- authored ----
  RigKind rig = RigKind::Humanoid;
  // Path below this object of the model whose bones are driven; empty: the first bones found
  // below this object (with several models below, name one here or call SetAvatar).
  std::string avatar;
  float speed = 1.0f;      // playback rate of every cycle and blend
  bool unscaledTime = false;
  // "Param: OnClip | OffClip": the bool's rising edge plays OnClip, its falling edge OffClip,
  // on the ClipAnimation of the same object (menus and panels driven like figures).
  std::vector<std::string> clipStates;

  // ---- parameters ----
  void SetFloat(uint32_t id, float value);
  void SetFloat(std::string_view name, float value);
  // Moves towards value with a damping time (seconds), as a smoothed input would.
  void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
  void SetFloat(uint32_t id, float value, float dampTime, float deltaTime);
  float GetFloat(uint32_t id) const;
  float GetFloat(std::string_view name) const { return GetFloat(ParamId(name)); }
  void SetBool(uint32_t id, bool value);
  void SetBool(std::string_view name, bool value);
  bool GetBool(uint32_t id) const;
  bool GetBool(std::string_view name) const { return GetBool(ParamId(name)); }
  // A bool that clears itself after the next evaluation.
  void SetTrigger(std::string_view name);
  void SetTrigger(uint32_t id);
  void ResetTrigger(std::string_view name);
  bool HasParameter(std::string_view name) const;
  // "Crouch=true Speed=0.45 ..." of every parameter that is not at its default.
  std::string DescribeParameters() const;

  // ---- control ----
  // Back to the default state: parameters to their defaults, standing, the bones at rest; the
  // bones are looked up again (the model may have changed).
  void Rebind();
  // Drives the bones below another model (an avatar swap); null: below this object.
  void SetAvatar(Transform* modelRoot);
  Transform* AvatarRoot() const;
  // Swaps the look of the driven figure in place and takes its new rest pose; the posture
  // and parameters stay.
  void SetLook(const HumanoidLook& look);
  void SetLook(const QuadrupedLook& look);
  // Evaluates one step of dt seconds now (the frame loop does this after the late updates).
  void Evaluate(float dt);

  // ---- hand targets (only meaningful inside the IK pass) ----
  void SetIKPosition(AvatarIKGoal goal, const glm::vec3& worldPosition);
  void SetIKRotation(AvatarIKGoal goal, const glm::quat& worldRotation);
  void SetIKPositionWeight(AvatarIKGoal goal, float weight);
  void SetIKRotationWeight(AvatarIKGoal goal, float weight);
  glm::vec3 GetIKPosition(AvatarIKGoal goal) const;
  float GetIKPositionWeight(AvatarIKGoal goal) const;
  // Code handlers of the IK pass, besides the IAnimatorIK components.
  Event<Animator&> onAnimatorIK;

  // ---- state (tests, scripted play, the overlay) ----
  const AnimationTable& Table() const { return *table_; }
  int CurrentPosture() const { return posture_; }  // an index into Table().postures
  std::string_view PostureName() const;
  // How far the figure is in a posture (0..1); 0 for a name the table does not have.
  float PostureWeight(std::string_view posture) const;
  float LocomotionPhase() const { return phase_; }  // 0..1 along the step cycle
  float ClimbPhase() const { return climbPhase_; }
  Transform* Bone(int slot) const { return slot >= 0 && slot < kMaxBones ? bones_[size_t(slot)].t : nullptr; }
  Transform* Bone(HumanBone b) const { return Bone(int(b)); }
  Transform* Bone(QuadBone b) const { return Bone(int(b)); }
  int BoundBoneCount() const;

  // Every enabled animator, in the order they were enabled (AnimationSystem walks it).
  static const InstanceList<Animator>& Enabled() { return enabled_; }
  // One frame's step at this animator's own rate and clock (AnimationSystem calls it).
  void Tick();
  void OnEnable() override;
  void OnDisable() override;
  // Makes the table's parameters readable by scripted play ("Player/Animator.Speed"); the
  // first animator made with a table calls it.
  static void ExposeParameters(const AnimationTable& table);

 private:
  static inline InstanceList<Animator> enabled_;
  InstanceSlot slot_;
  struct Param {
    uint32_t id;
    ParamType type;
    float value;
    bool pulse;  // set as a trigger: cleared after the next evaluation
    std::string name;
  };
  struct BoneBinding {
    Transform* t = nullptr;
    glm::vec3 restPos{0.0f};
    glm::quat restRot{1, 0, 0, 0};
  };
  struct IKGoalState {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    float positionWeight = 0.0f;
    float rotationWeight = 0.0f;
  };
  struct ClipState {
    uint32_t param;
    std::string onClip, offClip;
    bool last = false;
  };

  Param* Find(uint32_t id);
  const Param* Find(uint32_t id) const;
  Param& Ensure(uint32_t id, ParamType type, std::string_view name);

  void Bind();
  // Lets go of the bones (and the model) when one of them was destroyed since binding.
  void DropLostBones();
  void RestoreRest();
  void RecordRest();
  void BindClipStates();
  void UpdateClipStates();
  void UpdatePosture(float dt);
  void BuildPose(float dt);
  void ApplyPose();
  void RunIK();

  // A pose of the table on the bound rig: its motion, gestures and offsets (AnimatorPoses.cpp).
  void BuildTablePose(const AnimationTable::Pose& pose, Pose& out) const;
  void WalkMotion(Pose& out, float drop, float extraLift) const;
  void LadderMotion(Pose& out) const;
  void GaitMotion(Pose& out) const;
  void ArmsMotion(Pose& out, int climbPosture) const;
  float Channel(int param) const { return param >= 0 ? params_[size_t(param)].value : 0.0f; }
  bool Flag(int param) const { return param >= 0 && params_[size_t(param)].value != 0.0f; }

  std::vector<Param> params_;
  std::array<BoneBinding, kMaxBones> bones_{};
  Transform* avatarRoot_ = nullptr;
  bool avatarSet_ = false;
  bool bound_ = false;
  int bindChildCount_ = -1;
  RigKind boundRig_ = RigKind::Humanoid;
  float scale_ = 1.0f;  // the bound figure's size against the reference proportions
  float thigh_ = 0.41f, shin_ = 0.41f;
  TransformWatch avatarWatch_;  // the model below this object
  TransformWatch boneWatch_;    // the bones below the model
  std::vector<ClipState> clipStates_;
  bool clipStatesBound_ = false;

  // The table's parameters are the first of params_, in its order.
  std::shared_ptr<const AnimationTable> table_;

  // Posture machine and smoothed inputs.
  int posture_ = 0;
  int latched_ = 0;
  std::array<float, kMaxPostures> weight_{};
  float blendTime_ = 0.3f;
  float move_ = 0.0f, turn_ = 0.0f, crouch_ = 0.0f, climbSpeed_ = 0.0f;
  float toTop_ = 0.0f, fromTop_ = 0.0f;
  float phase_ = 0.0f, climbPhase_ = 0.0f, clock_ = 0.0f;
  std::array<float, kMaxGestures> gesture_{};  // seconds into each gesture, < 0 when not playing
  std::array<bool, kMaxGestures> lastGesture_{};
  Pose pose_, scratch_;

  std::array<IKGoalState, 2> ik_{};
  bool inIK_ = false;
};

}  // namespace hw
