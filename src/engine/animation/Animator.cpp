#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/animation/ClipAnimation.h"
#include "engine/animation/Figures.h"
#include "engine/animation/TwoBoneIK.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"

namespace hw {

namespace {

constexpr const char* kFloatParams[] = {"Speed", "Forward", "Turn", "ClimbingSpeed", "Speed_f"};
constexpr const char* kBoolParams[] = {"Crouch",       "Climbing", "ClimbingToTop", "ClimbingFromTop", "SitDown",
                                       "Sitting",      "Lying",    "Up",            "StandUp",         "Dizzy",
                                       "FallForward",  "FallBack", "Tranquilized",  "CatchUp",         "CatchUP",
                                       "GetOutFromCar", "Sit_b",   "Eat_b",         "Bark_b"};

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kDeg = 180.0f / kPi;
constexpr float kWakeGestureSeconds = 1.6f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Smooth(float e0, float e1, float v) {
  float t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}
float Smooth01(float t) { return Smooth(0.0f, 1.0f, t); }
float Fract(float v) { return v - std::floor(v); }
// Exponential approach with time constant tau: frame-rate independent smoothing of inputs.
float Damp(float cur, float target, float tau, float dt) {
  if (dt <= 0.0f) return cur;
  return cur + (target - cur) * (1.0f - std::exp(-dt / tau));
}
float Towards(float cur, float target, float step) {
  if (cur < target) return std::min(cur + step, target);
  return std::max(cur - step, target);
}

// Thigh pitch and knee bend (degrees) that put the ankle at (z, y) from the hip joint in the
// pelvis' frame; the knee always bends forwards.
void SolveLeg(float l1, float l2, float z, float y, float& thigh, float& knee) {
  float d = std::sqrt(z * z + y * y);
  d = std::clamp(d, std::abs(l1 - l2) + 1e-4f, (l1 + l2) * 0.9999f);
  const float phi = std::atan2(-z, -y);
  const float delta = std::acos(std::clamp((l1 * l1 + d * d - l2 * l2) / (2.0f * l1 * d), -1.0f, 1.0f));
  const float gamma = std::acos(std::clamp((l1 * l1 + l2 * l2 - d * d) / (2.0f * l1 * l2), -1.0f, 1.0f));
  thigh = (phi - delta) * kDeg;
  knee = (kPi - gamma) * kDeg;
}

bool GroundPosture(Posture p) {
  return p == Posture::Lying || p == Posture::FallenForward || p == Posture::FallenBack || p == Posture::Tranquilized;
}

float EnterTime(Posture p) {
  switch (p) {
    case Posture::Standing: return 0.35f;
    case Posture::Climbing: return 0.45f;
    case Posture::Sitting: return 0.7f;
    case Posture::Lying: return 1.0f;
    case Posture::Dizzy: return 0.5f;
    case Posture::FallenForward:
    case Posture::FallenBack: return 0.7f;
    case Posture::Tranquilized: return 1.0f;
    case Posture::Laughing: return 0.4f;
    case Posture::Eating: return 0.5f;
    case Posture::Barking: return 0.25f;
    case Posture::Count: break;
  }
  return 0.3f;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

using H = HumanBone;
using Q = QuadBone;
constexpr H kUpperArm[2] = {H::LeftUpperArm, H::RightUpperArm};
constexpr H kLowerArm[2] = {H::LeftLowerArm, H::RightLowerArm};
constexpr H kHand[2] = {H::LeftHand, H::RightHand};
constexpr H kUpperLeg[2] = {H::LeftUpperLeg, H::RightUpperLeg};
constexpr H kLowerLeg[2] = {H::LeftLowerLeg, H::RightLowerLeg};
constexpr H kFoot[2] = {H::LeftFoot, H::RightFoot};
constexpr float kSide[2] = {-1.0f, 1.0f};  // left, right

}  // namespace

const char* PostureName(Posture p) {
  static const char* names[] = {"Standing",   "Climbing",     "Sitting",  "Lying",  "Dizzy",  "FallenForward",
                                "FallenBack", "Tranquilized", "Laughing", "Eating", "Barking"};
  return size_t(p) < std::size(names) ? names[size_t(p)] : "?";
}

HW_COMPONENT(Animator) {
  t.Field("rig", &Animator::rig)
      .Field("avatar", &Animator::avatar)
      .Field("speed", &Animator::speed)
      .Field("unscaledTime", &Animator::unscaledTime)
      .Field("clipStates", &Animator::clipStates)
      .ExposeGetter("posture", [](const Animator& a) { return std::string(PostureName(a.CurrentPosture())); })
      .ExposeGetter("parameters", [](const Animator& a) { return a.DescribeParameters(); });
  for (const char* n : kFloatParams)
    t.ExposeGetter(n, [id = Animator::ParamId(n)](const Animator& a) { return a.GetFloat(id); });
  for (const char* n : kBoolParams)
    t.ExposeGetter(n, [id = Animator::ParamId(n)](const Animator& a) { return a.GetBool(id); });
}

// ---- parameters -----------------------------------------------------------------------------

Animator::Animator() {
  params_.reserve(std::size(kFloatParams) + std::size(kBoolParams) + 8);
  auto declare = [this](const char* n, ParamType type) {
    Ensure(ParamId(n), type, n);
    return int(params_.size() - 1);
  };
  ix_.speed = declare("Speed", ParamType::Float);
  ix_.forward = declare("Forward", ParamType::Float);
  ix_.turn = declare("Turn", ParamType::Float);
  ix_.climbingSpeed = declare("ClimbingSpeed", ParamType::Float);
  ix_.speedF = declare("Speed_f", ParamType::Float);
  ix_.crouch = declare("Crouch", ParamType::Bool);
  ix_.climbing = declare("Climbing", ParamType::Bool);
  ix_.toTop = declare("ClimbingToTop", ParamType::Bool);
  ix_.fromTop = declare("ClimbingFromTop", ParamType::Bool);
  ix_.sitDown = declare("SitDown", ParamType::Bool);
  ix_.sitting = declare("Sitting", ParamType::Bool);
  ix_.lying = declare("Lying", ParamType::Bool);
  ix_.up = declare("Up", ParamType::Bool);
  ix_.standUp = declare("StandUp", ParamType::Bool);
  ix_.dizzy = declare("Dizzy", ParamType::Bool);
  ix_.fallForward = declare("FallForward", ParamType::Bool);
  ix_.fallBack = declare("FallBack", ParamType::Bool);
  ix_.tranquilized = declare("Tranquilized", ParamType::Bool);
  ix_.catchUp = declare("CatchUp", ParamType::Bool);
  ix_.wake = declare("CatchUP", ParamType::Bool);
  ix_.getOut = declare("GetOutFromCar", ParamType::Bool);
  ix_.sitB = declare("Sit_b", ParamType::Bool);
  ix_.eatB = declare("Eat_b", ParamType::Bool);
  ix_.barkB = declare("Bark_b", ParamType::Bool);
  weight_.fill(0.0f);
  weight_[size_t(Posture::Standing)] = 1.0f;
  pose_.Clear();
  scratch_.Clear();
}

Animator::~Animator() = default;

Animator::Param* Animator::Find(uint32_t id) {
  for (Param& p : params_)
    if (p.id == id) return &p;
  return nullptr;
}

const Animator::Param* Animator::Find(uint32_t id) const {
  for (const Param& p : params_)
    if (p.id == id) return &p;
  return nullptr;
}

Animator::Param& Animator::Ensure(uint32_t id, ParamType type, std::string_view name) {
  if (Param* p = Find(id)) {
    if (p->name.empty() && !name.empty()) p->name = std::string(name);
    return *p;
  }
  params_.push_back({id, type, 0.0f, false, std::string(name)});
  return params_.back();
}

void Animator::SetFloat(uint32_t id, float value) {
  Param& p = Ensure(id, ParamType::Float, {});
  p.value = std::isfinite(value) ? value : 0.0f;
}
void Animator::SetFloat(std::string_view name, float value) {
  Param& p = Ensure(ParamId(name), ParamType::Float, name);
  p.value = std::isfinite(value) ? value : 0.0f;
}
void Animator::SetFloat(uint32_t id, float value, float dampTime, float deltaTime) {
  Param& p = Ensure(id, ParamType::Float, {});
  if (!std::isfinite(value)) return;
  p.value = dampTime <= 0.0f ? value : Damp(p.value, value, dampTime, deltaTime);
}
void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
  Ensure(ParamId(name), ParamType::Float, name);
  SetFloat(ParamId(name), value, dampTime, deltaTime);
}
float Animator::GetFloat(uint32_t id) const {
  const Param* p = Find(id);
  return p ? p->value : 0.0f;
}
void Animator::SetBool(uint32_t id, bool value) {
  Param& p = Ensure(id, ParamType::Bool, {});
  p.value = value ? 1.0f : 0.0f;
  p.pulse = false;
}
void Animator::SetBool(std::string_view name, bool value) {
  Ensure(ParamId(name), ParamType::Bool, name);
  SetBool(ParamId(name), value);
}
bool Animator::GetBool(uint32_t id) const {
  const Param* p = Find(id);
  return p && p->value != 0.0f;
}
void Animator::SetTrigger(uint32_t id) {
  Param& p = Ensure(id, ParamType::Trigger, {});
  p.value = 1.0f;
  p.pulse = true;
}
void Animator::SetTrigger(std::string_view name) {
  Ensure(ParamId(name), ParamType::Trigger, name);
  SetTrigger(ParamId(name));
}
void Animator::ResetTrigger(std::string_view name) {
  if (Param* p = Find(ParamId(name))) {
    p->value = 0.0f;
    p->pulse = false;
  }
}
bool Animator::HasParameter(std::string_view name) const { return Find(ParamId(name)) != nullptr; }

std::string Animator::DescribeParameters() const {
  std::string out;
  for (const Param& p : params_) {
    if (p.value == 0.0f) continue;
    if (!out.empty()) out += ' ';
    out += p.name.empty() ? "#" + std::to_string(p.id) : p.name;
    out += '=';
    if (p.type == ParamType::Float) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", double(p.value));
      out += buf;
    } else {
      out += "true";
    }
  }
  return out;
}

// ---- binding --------------------------------------------------------------------------------

Transform* Animator::AvatarRoot() const {
  // A destroyed model is never handed out (the watch is empty for a model elsewhere).
  if (avatarSet_) return avatarRoot_ && avatarWatch_.Intact() ? avatarRoot_ : transform;
  if (!avatar.empty())
    if (Transform* t = transform->Find(avatar)) return t;
  return transform;
}

int Animator::BoundBoneCount() const {
  int n = 0;
  for (const BoneBinding& b : bones_) n += b.t ? 1 : 0;
  return n;
}

void Animator::DropLostBones() {
  if (!bound_) return;
  const bool avatarGone = !avatarWatch_.Intact();
  if (!avatarGone && boneWatch_.Intact()) return;
  if (avatarGone) avatarRoot_ = nullptr;
  for (BoneBinding& b : bones_) b = BoneBinding{};
  avatarWatch_.Clear();
  boneWatch_.Clear();
  bound_ = false;
}

void Animator::RestoreRest() {
  DropLostBones();
  if (!bound_) return;
  for (BoneBinding& b : bones_) {
    if (!b.t) continue;
    b.t->SetLocalPosition(b.restPos);
    b.t->SetLocalRotation(b.restRot);
  }
}

void Animator::RecordRest() {
  for (BoneBinding& b : bones_) {
    if (!b.t) continue;
    b.restPos = b.t->LocalPosition();
    b.restRot = b.t->LocalRotation();
  }
}

void Animator::Bind() {
  RestoreRest();
  Transform* root = AvatarRoot();
  boundRig_ = rig;
  // A figure that has not been shown yet has no bones; build them, and drive it as its kind.
  Figure* fig = root->gameObject->GetComponent<Figure>();
  if (!fig) fig = root->gameObject->GetComponentInChildren<Figure>(true);
  if (fig) {
    fig->EnsureBuilt();
    boundRig_ = fig->kind;
  }
  const auto& names = BoneNames(boundRig_);
  for (int i = 0; i < kMaxBones; ++i) {
    BoneBinding& b = bones_[size_t(i)];
    b = BoneBinding{};
    if (names[size_t(i)].empty()) continue;
    b.t = root->gameObject->name == names[size_t(i)] ? root : root->FindDeep(names[size_t(i)]);
  }
  RecordRest();
  avatarWatch_.Clear();
  boneWatch_.Clear();
  if (root != transform) avatarWatch_.Watch(transform, root);  // a model elsewhere is not watched
  for (const BoneBinding& b : bones_)
    if (b.t) boneWatch_.Watch(root, b.t);
  bindChildCount_ = root->ChildCount();
  bound_ = true;

  // Proportions against the reference figure, so strides and drops fit a child as well.
  scale_ = 1.0f;
  if (boundRig_ == RigKind::Quadruped) {
    if (Bone(QuadBone::Body)) scale_ = std::max(0.05f, bones_[0].restPos.y / 0.5f);
  } else if (boundRig_ == RigKind::Humanoid && Bone(H::LeftLowerLeg) && Bone(H::LeftFoot)) {
    thigh_ = std::max(0.01f, glm::length(bones_[Slot(H::LeftLowerLeg)].restPos));
    shin_ = std::max(0.01f, glm::length(bones_[Slot(H::LeftFoot)].restPos));
    scale_ = (thigh_ + shin_) / 0.82f;
  } else if (Bone(H::RightLowerArm)) {
    scale_ = std::max(0.01f, glm::length(bones_[Slot(H::RightLowerArm)].restPos)) / 0.28f;
  }
  BindClipStates();
}

void Animator::BindClipStates() {
  if (clipStatesBound_) return;
  clipStatesBound_ = true;
  clipStates_.clear();
  for (const std::string& line : clipStates) {
    std::string_view s = line;
    size_t colon = s.find(':');
    if (colon == std::string_view::npos) {
      LogWarning("Animator: clip state '" + line + "' is not 'Param: OnClip | OffClip'");
      continue;
    }
    std::string_view param = Trim(s.substr(0, colon));
    std::string_view rest = s.substr(colon + 1);
    size_t bar = rest.find('|');
    ClipState cs;
    cs.param = ParamId(param);
    Ensure(cs.param, ParamType::Bool, param);
    cs.onClip = std::string(Trim(rest.substr(0, bar)));
    if (bar != std::string_view::npos) cs.offClip = std::string(Trim(rest.substr(bar + 1)));
    cs.last = GetBool(cs.param);
    clipStates_.push_back(std::move(cs));
  }
}

void Animator::UpdateClipStates() {
  for (ClipState& cs : clipStates_) {
    bool now = GetBool(cs.param);
    if (now == cs.last) continue;
    cs.last = now;
    const std::string& clip = now ? cs.onClip : cs.offClip;
    // Looked up on the edge only: the clip component may have come or gone since binding.
    if (clip.empty()) continue;
    if (auto* clips = gameObject->GetComponent<ClipAnimation>()) clips->Play(clip);
  }
}

void Animator::Rebind() {
  RestoreRest();
  for (Param& p : params_) {
    p.value = 0.0f;
    p.pulse = false;
  }
  posture_ = latched_ = Posture::Standing;
  weight_.fill(0.0f);
  weight_[size_t(Posture::Standing)] = 1.0f;
  move_ = turn_ = crouch_ = climbSpeed_ = toTop_ = fromTop_ = 0.0f;
  phase_ = climbPhase_ = clock_ = 0.0f;
  gesture_ = -1.0f;
  lastWake_ = false;
  for (IKGoalState& g : ik_) g = IKGoalState{};
  for (ClipState& cs : clipStates_) cs.last = false;
  bound_ = false;
  Bind();
}

void Animator::SetAvatar(Transform* modelRoot) {
  RestoreRest();
  bound_ = false;
  avatarRoot_ = modelRoot;
  avatarSet_ = true;
  avatarWatch_.Clear();  // Bind watches the new one
  Bind();
}

void Animator::SetLook(const HumanoidLook& look) {
  Transform* root = AvatarRoot();
  Figure* fig = root->gameObject->GetComponent<Figure>();
  if (!fig) fig = root->gameObject->GetComponentInChildren<Figure>(true);
  if (!fig) return;
  RestoreRest();
  bound_ = false;
  fig->SetLook(look);
  Bind();
}

void Animator::SetLook(const QuadrupedLook& look) {
  Transform* root = AvatarRoot();
  Figure* fig = root->gameObject->GetComponent<Figure>();
  if (!fig) fig = root->gameObject->GetComponentInChildren<Figure>(true);
  if (!fig) return;
  RestoreRest();
  bound_ = false;
  fig->SetLook(look);
  Bind();
}

// ---- the frame --------------------------------------------------------------------------------

void Animator::OnEnable() { enabled_.Add(this, slot_); }
void Animator::OnDisable() { enabled_.Remove(slot_); }

void Animator::Tick() {
  const float dt = (unscaledTime ? Time::unscaledDeltaTime : Time::deltaTime) * std::max(0.0f, speed);
  Evaluate(dt);
}

void Animator::Evaluate(float dt) {
  DropLostBones();
  if (!bound_) Bind();
  // A model that grows its bones later (built after this animator) is picked up then.
  if (BoundBoneCount() == 0 && AvatarRoot()->ChildCount() != bindChildCount_) {
    bound_ = false;
    Bind();
  }
  UpdateClipStates();
  if (BoundBoneCount() > 0) {
    UpdatePosture(dt);
    BuildPose(dt);
    ApplyPose();
    RunIK();
  }
  for (Param& p : params_)
    if (p.pulse) {
      p.value = 0.0f;
      p.pulse = false;
    }
}

float Animator::PostureWeight(Posture p) const { return weight_[size_t(p)]; }

void Animator::UpdatePosture(float dt) {
  Posture target = Posture::Standing;
  if (boundRig_ == RigKind::Quadruped) {
    if (Flag(ix_.sitB)) target = Posture::Sitting;
    else if (Flag(ix_.eatB)) target = Posture::Eating;
    else if (Flag(ix_.barkB)) target = Posture::Barking;
    else if (Flag(ix_.lying)) target = Posture::Lying;
  } else {
    // Exits first, so that a fall in the same frame as a stand-up wins.
    if (Flag(ix_.standUp)) latched_ = Posture::Standing;
    if (Flag(ix_.getOut) && latched_ == Posture::Sitting) latched_ = Posture::Standing;
    if (Flag(ix_.fallForward)) latched_ = Posture::FallenForward;
    else if (Flag(ix_.fallBack)) latched_ = Posture::FallenBack;
    else if (Flag(ix_.tranquilized)) latched_ = Posture::Tranquilized;
    else if (Flag(ix_.dizzy)) latched_ = Posture::Dizzy;
    else if ((Flag(ix_.sitDown) || Flag(ix_.sitting)) && latched_ == Posture::Standing) latched_ = Posture::Sitting;
    const bool lying = Flag(ix_.lying);
    // Lying ends sitting up ("Up"), from where "StandUp" stands.
    if (lying) latched_ = Posture::Sitting;
    if (Flag(ix_.climbing)) target = Posture::Climbing;
    else if (Flag(ix_.catchUp)) target = Posture::Laughing;
    else if (lying) target = Posture::Lying;
    else target = latched_;
  }
  if (target != posture_) {
    blendTime_ = std::max(EnterTime(target), GroundPosture(posture_) ? 1.2f : 0.0f);
    posture_ = target;
  }
  const float step = dt / blendTime_;
  for (size_t i = 0; i < weight_.size(); ++i) weight_[i] = Towards(weight_[i], i == size_t(posture_) ? 1.0f : 0.0f, step);

  // Smoothed inputs: a jump of the stick to full never jumps the stride.
  const float speedParam = Value(ix_.speed), fwd = Value(ix_.forward);
  float rawMove;
  if (boundRig_ == RigKind::Quadruped)
    rawMove = std::max({std::abs(Value(ix_.speedF)), std::abs(speedParam), std::abs(fwd)});
  else
    rawMove = std::abs(fwd) > std::abs(speedParam) ? fwd : speedParam;
  move_ = Damp(move_, std::clamp(rawMove, -8.0f, 8.0f), 0.12f, dt);
  turn_ = Damp(turn_, std::clamp(Value(ix_.turn), -2.0f, 2.0f), 0.15f, dt);
  crouch_ = Towards(crouch_, Flag(ix_.crouch) ? 1.0f : 0.0f, dt / 0.3f);
  climbSpeed_ = Damp(climbSpeed_, std::clamp(Value(ix_.climbingSpeed), -2.0f, 2.0f), 0.1f, dt);
  toTop_ = Towards(toTop_, Flag(ix_.toTop) ? 1.0f : 0.0f, dt / 0.4f);
  fromTop_ = Towards(fromTop_, Flag(ix_.fromTop) ? 1.0f : 0.0f, dt / 0.4f);

  // Cycle rates.
  const float m = std::abs(move_);
  float freq;
  if (boundRig_ == RigKind::Quadruped) {
    const float walk = Clamp01(m / 0.6f), run = Clamp01((m - 0.6f) / 3.4f);
    freq = 1.1f * walk + 1.0f * run;
  } else {
    const float mm = std::min(m, 1.5f);
    freq = mm > 0.002f ? (0.55f + 0.95f * mm) * Clamp01(mm / 0.05f) : 0.0f;
  }
  // Stepping in place while turning on the spot.
  const float still = 1.0f - Clamp01(m / 0.15f);
  freq += still * std::min(std::abs(turn_), 1.5f) * 1.1f;
  phase_ = Fract(phase_ + dt * freq * (move_ < 0.0f ? -1.0f : 1.0f));
  climbPhase_ = Fract(climbPhase_ + dt * 0.9f * climbSpeed_);
  clock_ += dt;
  if (clock_ > 3600.0f) clock_ -= 3600.0f;  // every oscillation here repeats within it

  const bool wake = Flag(ix_.wake);
  if (wake && !lastWake_) gesture_ = 0.0f;
  lastWake_ = wake;
  if (gesture_ >= 0.0f) {
    gesture_ += dt;
    if (gesture_ > kWakeGestureSeconds) gesture_ = -1.0f;
  }
}

void Animator::BuildPose(float /*dt*/) {
  pose_.Clear();
  if (boundRig_ == RigKind::Arms) {
    ArmsPose(pose_);
    return;
  }
  std::array<float, size_t(Posture::Count)> e{};
  float sum = 0.0f;
  for (size_t i = 0; i < e.size(); ++i) sum += (e[i] = Smooth01(weight_[i]));
  if (sum < 1e-6f) {
    e[size_t(Posture::Standing)] = sum = 1.0f;
  }
  for (size_t i = 0; i < e.size(); ++i) {
    if (e[i] < 1e-5f) continue;
    scratch_.Clear();
    if (boundRig_ == RigKind::Quadruped)
      QuadrupedPose(Posture(i), scratch_);
    else
      HumanoidPose(Posture(i), scratch_);
    pose_.AddWeighted(scratch_, e[i] / sum);
  }
}

void Animator::ApplyPose() {
  for (int i = 0; i < kMaxBones; ++i) {
    BoneBinding& b = bones_[size_t(i)];
    if (!b.t) continue;
    b.t->SetLocalRotation(b.restRot * math::Euler(pose_.euler[size_t(i)]));
    if (i == 0) b.t->SetLocalPosition(b.restPos + pose_.rootOffset);
  }
}

// ---- humanoid poses -------------------------------------------------------------------------

// Legs planted under the hips, the pelvis lowered by drop (metres), for the poses that stand.
void Animator::Locomotion(Pose& o, float drop, float extraLift) const {
  const float k = scale_;
  const float m = std::min(std::abs(move_), 1.5f);
  const float mc = std::min(m, 1.0f);
  const float run = Smooth(0.55f, 0.95f, m);
  const float c = Smooth01(crouch_);  // eased, so the knees leave the straight leg gently
  const float turn = turn_;
  const float p = phase_;
  const float breathe = std::sin(kTwoPi * 0.25f * clock_);

  const float stride = k * m * (0.62f + 0.25f * mc) * (1.0f - 0.45f * c);
  const float still = 1.0f - Clamp01(m / 0.15f);
  const float lift = k * m * (0.07f + 0.07f * run) * (1.0f - 0.3f * c) +
                     k * 0.05f * still * Clamp01(std::abs(turn) / 0.5f) + extraLift;
  // The pelvis dips when the feet are furthest apart, by what keeps both of them down.
  const float half = 0.5f * stride, legLength = thigh_ + shin_;
  const float bob = (half * half / (2.0f * legLength) + k * 0.01f * m) * (0.5f + 0.5f * std::cos(2.0f * kTwoPi * p));
  // Knees never lock straight: a relaxed stance also keeps the leg solution smooth.
  const float hipDrop = k * (0.012f + 0.36f * c) + drop;

  o.rootOffset += glm::vec3(k * 0.015f * mc * std::sin(kTwoPi * p), -(hipDrop + bob), 0.0f);
  o[H::Hips] += glm::vec3(0.0f, 3.0f * m * std::cos(kTwoPi * p), 0.0f);

  const float stance = 0.58f - 0.13f * run;
  for (int s = 0; s < 2; ++s) {
    const float lp = Fract(p + 0.5f * float(s));
    float z, yl = 0.0f, toe = 0.0f;
    if (lp < stance) {
      z = stride * (0.5f - lp / stance);
    } else {
      const float u = (lp - stance) / (1.0f - stance);
      z = stride * (-0.5f + Smooth01(u));
      yl = lift * std::sin(kPi * u);
      toe = 12.0f * mc * std::sin(kPi * u);
    }
    const float y = -(thigh_ + shin_) + hipDrop + bob + yl;
    float th, kn;
    SolveLeg(thigh_, shin_, z, y, th, kn);
    o[kUpperLeg[s]] += glm::vec3(th, kSide[s] * 2.0f + 4.0f * turn * still, 0.0f);
    o[kLowerLeg[s]] += glm::vec3(kn, 0.0f, 0.0f);
    o[kFoot[s]] += glm::vec3(-(th + kn) + toe, 0.0f, 0.0f);
  }

  o[H::Spine] += glm::vec3(2.0f + 4.0f * m + 8.0f * run + 18.0f * c, 8.0f * turn, -4.0f * turn * mc);
  o[H::Chest] += glm::vec3(8.0f * c + 1.2f * (1.0f - mc) * breathe, 6.0f * turn - 5.0f * m * std::cos(kTwoPi * p), 0.0f);
  o[H::Neck] += glm::vec3(-4.0f * c - 2.0f * run, 8.0f * turn, 0.0f);
  o[H::Head] += glm::vec3(-(3.0f * m + 4.0f * run + 14.0f * c), 18.0f * turn, 0.0f);

  const float swing = (6.0f + 32.0f * mc) * Clamp01(m / 0.1f);
  for (int s = 0; s < 2; ++s) {
    const float side = kSide[s];
    // An arm swings back while the leg on its side swings forward.
    const float a = swing * std::cos(kTwoPi * p) * (s == 0 ? 1.0f : -1.0f);
    o[kUpperArm[s]] += glm::vec3(a - 15.0f * c + 1.0f * (1.0f - mc) * breathe, 0.0f, side * (7.0f + 4.0f * run));
    o[kLowerArm[s]] += glm::vec3(-(8.0f + 8.0f * m + 70.0f * run) - 20.0f * c, 0.0f, 0.0f);
  }
}

void Animator::HumanoidPose(Posture posture, Pose& o) const {
  const float k = scale_;
  const float t = clock_;
  switch (posture) {
    case Posture::Standing:
    case Posture::Eating:
    case Posture::Barking:
    case Posture::Count: {
      Locomotion(o, 0.0f, 0.0f);
      if (gesture_ >= 0.0f) {
        const float g = std::sin(kPi * Clamp01(gesture_ / kWakeGestureSeconds));
        for (int s = 0; s < 2; ++s) {
          o[kUpperArm[s]] += glm::vec3(-60.0f * g, 0.0f, 0.0f);
          o[kLowerArm[s]] += glm::vec3(-80.0f * g, -kSide[s] * 30.0f * g, 0.0f);
        }
        o[H::Head] += glm::vec3(10.0f * g, 0.0f, 0.0f);
      }
      break;
    }
    case Posture::Climbing: {
      const float a = std::max(0.0f, 1.0f - toTop_ - fromTop_);
      const float b = toTop_ * (1.0f - 0.5f * fromTop_), cF = fromTop_ * (1.0f - 0.5f * toTop_);
      const float n = std::max(1e-4f, a + b + cF);
      const float wa = a / n, wb = b / n, wc = cF / n;
      for (int s = 0; s < 2; ++s) {
        const float side = kSide[s];
        const float legS = 0.5f + 0.5f * std::sin(kTwoPi * (climbPhase_ + 0.5f * float(s)));
        const float armS = 0.5f + 0.5f * std::sin(kTwoPi * (climbPhase_ + 0.5f * float(1 - s)));
        // On the rungs: hands high and alternating, one knee up.
        glm::vec3 thigh(-(38.0f + 34.0f * legS), 0, 0), knee(62.0f + 44.0f * legS, 0, 0);
        glm::vec3 upper(-(140.0f + 28.0f * armS), 0, side * 8.0f), lower(-(20.0f + 35.0f * (1.0f - armS)), 0, 0);
        // Over the top: bent forward, stepping off.
        glm::vec3 thighB(s == 0 ? -55.0f : -20.0f, 0, 0), kneeB(s == 0 ? 80.0f : 30.0f, 0, 0);
        glm::vec3 upperB(-65.0f, 0, side * 12.0f), lowerB(-15.0f, 0, 0);
        // Onto the ladder from the top: crouched at the edge, looking down.
        glm::vec3 thighC(s == 0 ? -30.0f : -70.0f, 0, 0), kneeC(s == 0 ? 60.0f : 90.0f, 0, 0);
        glm::vec3 upperC(-80.0f, 0, side * 12.0f), lowerC(-10.0f, 0, 0);
        glm::vec3 th = thigh * wa + thighB * wb + thighC * wc, kn = knee * wa + kneeB * wb + kneeC * wc;
        o[kUpperLeg[s]] += th;
        o[kLowerLeg[s]] += kn;
        o[kFoot[s]] += glm::vec3(-(th.x + kn.x), 0, 0);
        o[kUpperArm[s]] += upper * wa + upperB * wb + upperC * wc;
        o[kLowerArm[s]] += lower * wa + lowerB * wb + lowerC * wc;
      }
      o[H::Spine] += glm::vec3(-4.0f * wa + 38.0f * wb + 30.0f * wc, 0, 0);
      o[H::Chest] += glm::vec3(14.0f * wb, 0, 0);
      o[H::Head] += glm::vec3(-14.0f * wa - 10.0f * wb + 28.0f * wc, 0, 0);
      o.rootOffset += glm::vec3(0.0f, -0.06f * k, 0.05f * k);
      break;
    }
    case Posture::Sitting: {
      const float breathe = std::sin(kTwoPi * 0.25f * t);
      o.rootOffset += glm::vec3(0.0f, -0.41f * k, -0.06f * k);
      for (int s = 0; s < 2; ++s) {
        const float side = kSide[s];
        o[kUpperLeg[s]] += glm::vec3(-88.0f, side * 6.0f, 0);
        o[kLowerLeg[s]] += glm::vec3(86.0f, 0, 0);
        o[kFoot[s]] += glm::vec3(2.0f, 0, 0);
        o[kUpperArm[s]] += glm::vec3(-30.0f, 0, side * 10.0f);
        o[kLowerArm[s]] += glm::vec3(-45.0f, -side * 15.0f, 0);
      }
      o[H::Spine] += glm::vec3(-3.0f, 0, 0);
      o[H::Chest] += glm::vec3(2.0f + 1.2f * breathe, 0, 0);
      o[H::Neck] += glm::vec3(3.0f, 0, 0);
      o[H::Head] += glm::vec3(6.0f, 0, 0);
      break;
    }
    case Posture::Lying: {
      const float breathe = std::sin(kTwoPi * 0.2f * t);
      o.rootOffset += glm::vec3(0.0f, -0.36f * k, -0.05f * k);
      o[H::Hips] += glm::vec3(-86.0f, 0, 0);
      for (int s = 0; s < 2; ++s) {
        const float side = kSide[s];
        o[kUpperLeg[s]] += glm::vec3(-4.0f, side * 3.0f, 0);
        o[kLowerLeg[s]] += glm::vec3(8.0f, 0, 0);
        o[kFoot[s]] += glm::vec3(10.0f, 0, 0);
        o[kUpperArm[s]] += glm::vec3(4.0f, 0, side * 8.0f);
        o[kLowerArm[s]] += glm::vec3(-12.0f, 0, 0);
      }
      o[H::Chest] += glm::vec3(1.5f * breathe, 0, 0);
      o[H::Neck] += glm::vec3(10.0f, 0, 0);
      o[H::Head] += glm::vec3(12.0f, 0, 0);
      break;
    }
    case Posture::Dizzy: {
      const float w1 = kTwoPi * 0.6f * t, w2 = kTwoPi * 0.9f * t;
      Locomotion(o, 0.04f * k, 0.0f);
      o.rootOffset += glm::vec3(0.04f * k * std::sin(w1), 0.0f, 0.0f);
      o[H::Hips] += glm::vec3(4.0f * std::cos(w1), 0, 5.0f * std::sin(w1));
      o[H::Spine] += glm::vec3(8.0f + 3.0f * std::sin(w1), 0, -3.0f * std::sin(w1));
      o[H::Neck] += glm::vec3(5.0f, 0, 0);
      o[H::Head] += glm::vec3(8.0f + 10.0f * std::sin(w2), 0, 12.0f * std::cos(w2));
      for (int s = 0; s < 2; ++s) {
        o[kUpperArm[s]] += glm::vec3(8.0f * std::sin(w1 + kSide[s]), 0, kSide[s] * 16.0f);
        o[kLowerArm[s]] += glm::vec3(-15.0f, 0, 0);
      }
      break;
    }
    case Posture::FallenForward: {
      o.rootOffset += glm::vec3(0.0f, -0.79f * k, 0.86f * k);
      o[H::Hips] += glm::vec3(88.0f, 0, 0);
      for (int s = 0; s < 2; ++s) {
        const float side = kSide[s];
        o[kUpperLeg[s]] += glm::vec3(0.0f, side * 4.0f, 0);
        o[kLowerLeg[s]] += glm::vec3(12.0f, 0, 0);
        o[kFoot[s]] += glm::vec3(45.0f, 0, 0);
        o[kUpperArm[s]] += glm::vec3(-20.0f, 0, side * 75.0f);
        o[kLowerArm[s]] += glm::vec3(-35.0f, 0, 0);
      }
      o[H::Neck] += glm::vec3(-15.0f, 0, 0);
      o[H::Head] += glm::vec3(-15.0f, 70.0f, 0);
      break;
    }
    case Posture::FallenBack: {
      o.rootOffset += glm::vec3(0.0f, -0.79f * k, -0.86f * k);
      o[H::Hips] += glm::vec3(-88.0f, 0, 0);
      for (int s = 0; s < 2; ++s) {
        const float side = kSide[s];
        o[kUpperLeg[s]] += glm::vec3(-6.0f, side * 6.0f, 0);
        o[kLowerLeg[s]] += glm::vec3(14.0f, 0, 0);
        o[kFoot[s]] += glm::vec3(10.0f, 0, 0);
        o[kUpperArm[s]] += glm::vec3(0.0f, 0, side * 70.0f);
        o[kLowerArm[s]] += glm::vec3(-25.0f, 0, 0);
      }
      o[H::Head] += glm::vec3(18.0f, 20.0f, 0);
      break;
    }
    case Posture::Tranquilized: {
      const float breathe = std::sin(kTwoPi * 0.18f * t);
      o.rootOffset += glm::vec3(0.0f, -0.8f * k, -0.7f * k);
      o[H::Hips] += glm::vec3(-88.0f, 0, 10.0f);
      for (int s = 0; s < 2; ++s) {
        const float side = kSide[s];
        o[kUpperLeg[s]] += glm::vec3(-18.0f, side * 8.0f, 0);
        o[kLowerLeg[s]] += glm::vec3(30.0f, 0, 0);
        o[kFoot[s]] += glm::vec3(10.0f, 0, 0);
        o[kUpperArm[s]] += glm::vec3(6.0f, 0, side * 22.0f);
        o[kLowerArm[s]] += glm::vec3(-35.0f, 0, 0);
      }
      o[H::Chest] += glm::vec3(2.5f * breathe, 0, 0);
      o[H::Head] += glm::vec3(8.0f, 35.0f, 0);
      break;
    }
    case Posture::Laughing: {
      const float w = kTwoPi * 3.2f * t;
      Locomotion(o, 0.03f * k, 0.0f);
      o.rootOffset += glm::vec3(0.0f, 0.01f * k * std::sin(w), 0.0f);
      o[H::Spine] += glm::vec3(16.0f + 4.0f * std::sin(w), 0, 0);
      o[H::Chest] += glm::vec3(5.0f + 4.0f * std::sin(w + 0.6f), 0, 0);
      o[H::Neck] += glm::vec3(-8.0f, 0, 0);
      o[H::Head] += glm::vec3(-18.0f + 7.0f * std::sin(w + 1.2f), 0, 0);
      for (int s = 0; s < 2; ++s) {
        const float side = kSide[s];
        // Hands on the belly, shoulders shaking.
        o[kUpperArm[s]] += glm::vec3(-22.0f + 4.0f * std::sin(w), 0, side * 14.0f);
        o[kLowerArm[s]] += glm::vec3(-95.0f, -side * 40.0f, 0);
      }
      break;
    }
  }
}

// ---- first-person arms ----------------------------------------------------------------------

void Animator::ArmsPose(Pose& o) const {
  const float k = scale_;
  const float m = std::min(std::abs(move_), 1.5f);
  const float mc = std::min(m, 1.0f);
  const float p = phase_;
  const float c = crouch_;
  const float wc = Smooth01(weight_[size_t(Posture::Climbing)]);
  const float bob = k * mc * (0.01f + 0.012f * Smooth(0.55f, 0.95f, m)) * (0.5f - 0.5f * std::cos(2.0f * kTwoPi * p));
  const float breathe = std::sin(kTwoPi * 0.25f * clock_);
  o.rootOffset = glm::vec3(k * 0.012f * mc * std::sin(kTwoPi * p) * (1.0f - wc),
                           -bob * (1.0f - wc) - 0.03f * k * c + 0.05f * k * wc + 0.003f * k * breathe, 0.0f);
  const float edge = std::clamp(toTop_ + fromTop_, 0.0f, 1.0f);
  for (int s = 0; s < 2; ++s) {
    const float side = kSide[s];
    const float swing = 4.0f * mc * std::cos(kTwoPi * p) * (s == 0 ? 1.0f : -1.0f);
    const float armS = 0.5f + 0.5f * std::sin(kTwoPi * (climbPhase_ + 0.5f * float(1 - s)));
    glm::vec3 upper(swing + 6.0f * c, 0, 0), lower(0, 0, 0);
    glm::vec3 climbUpper(-(35.0f + 25.0f * armS) * (1.0f - edge) + 20.0f * edge, 0, side * 4.0f);
    glm::vec3 climbLower(-(10.0f + 20.0f * (1.0f - armS)) * (1.0f - edge), 0, 0);
    upper = upper * (1.0f - wc) + climbUpper * wc;
    lower = lower * (1.0f - wc) + climbLower * wc;
    if (gesture_ >= 0.0f) {
      const float g = std::sin(kPi * Clamp01(gesture_ / kWakeGestureSeconds));
      upper += glm::vec3(-45.0f * g, -side * 10.0f * g, 0);
      lower += glm::vec3(-70.0f * g, -side * 30.0f * g, 0);
    }
    o[kUpperArm[s]] = upper;
    o[kLowerArm[s]] = lower;
  }
}

// ---- the guard animal -----------------------------------------------------------------------

void Animator::QuadrupedPose(Posture posture, Pose& o) const {
  const float k = scale_;
  const float t = clock_;
  const float g = std::abs(move_);
  const float walk = Clamp01(g / 0.6f), run = Clamp01((g - 0.6f) / 3.4f);
  const float wag = std::sin(kTwoPi * 1.6f * t);
  constexpr Q upper[4] = {Q::FrontLeftUpperLeg, Q::FrontRightUpperLeg, Q::HindLeftUpperLeg, Q::HindRightUpperLeg};
  constexpr Q lower[4] = {Q::FrontLeftLowerLeg, Q::FrontRightLowerLeg, Q::HindLeftLowerLeg, Q::HindRightLowerLeg};
  constexpr Q paw[4] = {Q::FrontLeftPaw, Q::FrontRightPaw, Q::HindLeftPaw, Q::HindRightPaw};
  switch (posture) {
    case Posture::Sitting: {
      o[Q::Body] += glm::vec3(-30.0f, 0, 0);
      o.rootOffset += glm::vec3(0.0f, -0.15f * k, -0.06f * k);
      for (int i = 0; i < 2; ++i) o[upper[i]] += glm::vec3(30.0f, 0, 0);  // front legs stay upright
      for (int i = 2; i < 4; ++i) {
        o[upper[i]] += glm::vec3(-60.0f, 0, 0);
        o[lower[i]] += glm::vec3(125.0f, 0, 0);
        o[paw[i]] += glm::vec3(-35.0f, 0, 0);
      }
      o[Q::Neck] += glm::vec3(10.0f, 0, 0);
      o[Q::Head] += glm::vec3(20.0f, 0, 0);
      o[Q::Tail] += glm::vec3(-35.0f, 10.0f * wag, 0);
      break;
    }
    case Posture::Eating: {
      const float chew = std::sin(kTwoPi * 3.0f * t);
      // Front down, elbows bent, the muzzle in the food on the ground.
      o[Q::Body] += glm::vec3(10.0f, 0, 0);
      o.rootOffset += glm::vec3(0.0f, -0.05f * k, 0.0f);
      for (int i = 0; i < 2; ++i) {
        o[upper[i]] += glm::vec3(-25.0f, 0, 0);
        o[lower[i]] += glm::vec3(45.0f, 0, 0);
        o[paw[i]] += glm::vec3(-30.0f, 0, 0);
      }
      for (int i = 2; i < 4; ++i) {
        o[upper[i]] += glm::vec3(-4.0f, 0, 0);
        o[paw[i]] += glm::vec3(-6.0f, 0, 0);
      }
      o[Q::Neck] += glm::vec3(80.0f, 0, 0);
      o[Q::Head] += glm::vec3(10.0f, 0, 0);
      o[Q::Jaw] += glm::vec3(8.0f + 8.0f * chew, 0, 0);
      o[Q::Tail] += glm::vec3(10.0f, 25.0f * std::sin(kTwoPi * 3.0f * t), 0);
      break;
    }
    case Posture::Barking: {
      const float bark = std::sin(kTwoPi * 2.5f * t);
      o[Q::Body] += glm::vec3(-4.0f, 0, 0);
      for (int i = 0; i < 2; ++i) {
        o[upper[i]] += glm::vec3(-10.0f, 0, 0);
        o[lower[i]] += glm::vec3(6.0f, 0, 0);
        o[paw[i]] += glm::vec3(4.0f, 0, 0);
      }
      o[Q::Neck] += glm::vec3(-12.0f, 0, 0);
      o[Q::Head] += glm::vec3(-18.0f + 5.0f * bark, 0, 0);
      o[Q::Jaw] += glm::vec3(6.0f + 22.0f * std::max(0.0f, bark), 0, 0);
      o[Q::Tail] += glm::vec3(20.0f, 10.0f * wag, 0);
      break;
    }
    case Posture::Lying:
    case Posture::Tranquilized:
    case Posture::FallenForward:
    case Posture::FallenBack: {
      o[Q::Body] += glm::vec3(0, 0, 80.0f);
      o.rootOffset += glm::vec3(0.0f, -0.33f * k, 0.0f);
      for (int i = 0; i < 4; ++i) {
        o[upper[i]] += glm::vec3(i < 2 ? -20.0f : 20.0f, 0, 0);
        o[lower[i]] += glm::vec3(10.0f, 0, 0);
      }
      o[Q::Head] += glm::vec3(10.0f, 0, -20.0f);
      o[Q::Tail] += glm::vec3(-20.0f, 0, 0);
      break;
    }
    default: {
      // Trot at a walk (diagonal pairs together), bound at a run (front pair, then hind pair).
      constexpr float trot[4] = {0.0f, 0.5f, 0.5f, 0.0f};
      constexpr float bound[4] = {0.0f, 0.08f, 0.55f, 0.63f};
      const float amp = 16.0f * walk + 20.0f * run;
      const float p = phase_;
      for (int i = 0; i < 4; ++i) {
        const float lp = kTwoPi * (p + trot[i] + (bound[i] - trot[i]) * run);
        const float up = -amp * std::sin(lp);
        const float bend = (12.0f * walk + 25.0f * run) * std::max(0.0f, std::cos(lp));
        o[upper[i]] += glm::vec3(up, 0, 0);
        o[lower[i]] += glm::vec3(bend, 0, 0);
        o[paw[i]] += glm::vec3(-(up + bend), 0, 0);
      }
      const float breathe = std::sin(kTwoPi * 0.4f * t);
      o.rootOffset += glm::vec3(0.0f, -0.015f * k * (walk + run) * (0.5f - 0.5f * std::cos(2.0f * kTwoPi * p)) +
                                         0.003f * k * breathe,
                                0.0f);
      o[Q::Body] += glm::vec3(5.0f * run * std::sin(kTwoPi * p), 0, 2.0f * walk * std::sin(kTwoPi * p));
      o[Q::Neck] += glm::vec3(-5.0f * run + 3.0f * walk * std::sin(2.0f * kTwoPi * p), 10.0f * turn_, 0);
      o[Q::Head] += glm::vec3(4.0f * run, 12.0f * turn_, 0);
      o[Q::Tail] += glm::vec3(15.0f * run, 14.0f * wag * (1.0f - 0.5f * run), 0);
      break;
    }
  }
}

// ---- hand targets ---------------------------------------------------------------------------

void Animator::SetIKPosition(AvatarIKGoal goal, const glm::vec3& p) { ik_[size_t(goal)].position = p; }
void Animator::SetIKRotation(AvatarIKGoal goal, const glm::quat& q) { ik_[size_t(goal)].rotation = q; }
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float w) { ik_[size_t(goal)].positionWeight = Clamp01(w); }
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float w) { ik_[size_t(goal)].rotationWeight = Clamp01(w); }
glm::vec3 Animator::GetIKPosition(AvatarIKGoal goal) const { return ik_[size_t(goal)].position; }
float Animator::GetIKPositionWeight(AvatarIKGoal goal) const { return ik_[size_t(goal)].positionWeight; }

void Animator::RunIK() {
  if (boundRig_ == RigKind::Quadruped) return;
  for (int s = 0; s < 2; ++s) {
    IKGoalState& g = ik_[size_t(s)];
    Transform* hand = Bone(kHand[s]);
    g.position = hand ? hand->Position() : glm::vec3(0.0f);
    g.rotation = hand ? hand->Rotation() : glm::quat(1, 0, 0, 0);
    g.positionWeight = g.rotationWeight = 0.0f;
  }
  inIK_ = true;
  for (const auto& c : gameObject->Components()) {
    if (c.get() == this || !c->IsActiveAndEnabled()) continue;
    if (auto* r = dynamic_cast<IAnimatorIK*>(c.get())) r->OnAnimatorIK(*this);
  }
  onAnimatorIK.Raise(*this);
  inIK_ = false;
  for (int s = 0; s < 2; ++s) {
    const IKGoalState& g = ik_[size_t(s)];
    if (g.positionWeight <= 0.0f && g.rotationWeight <= 0.0f) continue;
    Transform *upper = Bone(kUpperArm[s]), *lower = Bone(kLowerArm[s]), *hand = Bone(kHand[s]);
    if (!upper || !lower || !hand) continue;
    // Elbows point down, back and out, as when holding something in front of the chest.
    Transform* base = upper->Parent() ? upper->Parent() : upper;
    const glm::vec3 pole = base->TransformDirection(glm::vec3(kSide[s] * 0.4f, -1.0f, -0.5f));
    TwoBoneIK::Solve(upper, lower, hand, g.position, g.positionWeight, g.rotation, g.rotationWeight, pole);
  }
}

}  // namespace hw
