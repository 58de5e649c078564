/*
 * Turns an animator's parameters into a posed skeleton. Setters store values in params_; Evaluate
 * then makes sure the bones are bound, moves the posture weights and cycle phases on, blends one
 * pose from them, writes it to the bones and lets IK handlers pull the hands to targets. Poses are
 * offsets from the rest transforms that Bind records, so code that rebinds a living skeleton puts
 * the rest pose back first. Triggers are cleared at the very end of Evaluate, once clips, postures
 * and gestures have read them.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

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

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Eases in and out with zero slope at both ends: 0.25 gives 0.156, 0.5 stays 0.5 and 0.75 gives
// 0.844.
float Smooth01(float v) {
  float t = Clamp01(v);
  return t * t * (3.0f - 2.0f * t);
}
// Also right for negative values, as -0.25 gives 0.75, so a cycle running backwards wraps within 0
// to 1.
float Fract(float v) { return v - std::floor(v); }
// Exponential approach with time constant tau: frame-rate independent smoothing of inputs.
float Damp(float cur, float target, float tau, float dt) {
  // With no time passed, as in a paused game, the value stays where it is.
  if (dt <= 0.0f) return cur;
  // After tau seconds about 63% of the gap is closed, whether that took one step or many.
  return cur + (target - cur) * (1.0f - std::exp(-dt / tau));
}
// Moves at a constant rate and stops exactly on the target, so weights really reach 0 and 1, which
// Damp only approaches.
float Towards(float cur, float target, float step) {
  if (cur < target) return std::min(cur + step, target);
  return std::max(cur - step, target);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

using H = HumanBone;
// In these tables index 0 is left and 1 is right, and RunIK uses the same index for ik_, so the
// order must agree everywhere.
constexpr H kUpperArm[2] = {H::LeftUpperArm, H::RightUpperArm};
constexpr H kLowerArm[2] = {H::LeftLowerArm, H::RightLowerArm};
constexpr H kHand[2] = {H::LeftHand, H::RightHand};
constexpr float kSide[2] = {-1.0f, 1.0f};  // left, right

// The parameters a table's animators expose (kept to take them off again for another table),
// and the table they came from.
std::vector<std::string>& ExposedNames() {
  static std::vector<std::string> names;
  return names;
}
std::shared_ptr<const AnimationTable>& ExposedFor() {
  static std::shared_ptr<const AnimationTable> table;
  return table;
}

}  // namespace

HW_COMPONENT(Animator) {
  t.Field("rig", &Animator::rig)
      .Field("avatar", &Animator::avatar)
      .Field("speed", &Animator::speed)
      .Field("unscaledTime", &Animator::unscaledTime)
      .Field("clipStates", &Animator::clipStates)
      .ExposeGetter("posture", [](const Animator& a) { return std::string(a.PostureName()); })
      .ExposeGetter("parameters", [](const Animator& a) { return a.DescribeParameters(); });
}

// Swaps the fields of the previous table for those of this one on the component type, which all
// animators share.
void Animator::ExposeParameters(const AnimationTable& table) {
  // The type's field list grows by the table's parameters; only here, before they are read.
  auto* type = const_cast<ComponentType*>(Registry::Get().Find(typeid(Animator)));
  if (!type) return;
  auto& names = ExposedNames();
  // Only fields that are not authored and were added by an earlier call go; the component's own
  // fields stay.
  std::erase_if(type->fields, [&](const FieldInfo& f) {
    return !f.authored && std::find(names.begin(), names.end(), f.name) != names.end();
  });
  names.clear();
  for (const AnimationTable::Param& p : table.params) {
    // A parameter skipped here is not noted in names either, so the next call will not try to
    // remove the field it clashed with.
    if (type->FindField(p.name)) continue;  // never hides a field of the component
    FieldInfo f;
    f.name = p.name;
    f.authored = false;
    if (p.isBool)
      f.read = [id = p.id](const Component* c) {
        return FieldCodec<bool>::Read(static_cast<const Animator*>(c)->GetBool(id));
      };
    else
      f.read = [id = p.id](const Component* c) {
        return FieldCodec<float>::Read(static_cast<const Animator*>(c)->GetFloat(id));
      };
    type->fields.push_back(std::move(f));
    names.push_back(p.name);
  }
}

// ---- parameters -----------------------------------------------------------------------------

Animator::Animator() : table_(AnimationTable::Current()) {
  {
    // Scenes may be built on the loading thread.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // Tables are compared by pointer, so the field list is rebuilt when the table changes and not
    // for each new animator.
    if (ExposedFor() != table_) {
      ExposedFor() = table_;
      ExposeParameters(*table_);
    }
  }
  // The table's parameters take the first places in table order, and those that scripts invent
  // follow behind. The extra 8 places spare a reallocation for a few of them.
  params_.reserve(table_->params.size() + 8);
  for (const AnimationTable::Param& p : table_->params)
    params_.push_back({p.id, p.isBool ? ParamType::Bool : ParamType::Float, 0.0f, false, p.name});
  weight_.fill(0.0f);
  // All the weight starts on the first posture, so a new figure stands in it at once without
  // blending.
  weight_[0] = 1.0f;
  // A gesture holds its seconds played so far; a negative value means it is not playing.
  gesture_.fill(-1.0f);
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

// Returns the parameter, creating it at 0 if the table does not declare it. An existing one keeps
// its type whichever setter asks, and gains a name if it had none. The reference is good only
// until the next parameter is added.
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
  // A NaN or infinity is stored as 0, since it would otherwise stay in the smoothed channels for
  // good.
  p.value = std::isfinite(value) ? value : 0.0f;
}
void Animator::SetFloat(std::string_view name, float value) {
  Param& p = Ensure(ParamId(name), ParamType::Float, name);
  p.value = std::isfinite(value) ? value : 0.0f;
}
void Animator::SetFloat(uint32_t id, float value, float dampTime, float deltaTime) {
  Param& p = Ensure(id, ParamType::Float, {});
  // Unlike the plain setter, this one ignores a value that is not finite and keeps the last good
  // one to damp from.
  if (!std::isfinite(value)) return;
  p.value = dampTime <= 0.0f ? value : Damp(p.value, value, dampTime, deltaTime);
}
void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
  // Called for the name: the overload by id would create the parameter nameless, and it would then
  // be described as a number.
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
  // Turns a pending trigger into a lasting value, so Evaluate does not clear a bool that was set
  // after SetTrigger.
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
  // Marks the value for clearing at the end of the next Evaluate, so that one evaluation sees it.
  p.pulse = true;
}
void Animator::SetTrigger(std::string_view name) {
  Ensure(ParamId(name), ParamType::Trigger, name);
  SetTrigger(ParamId(name));
}
// Withdraws a trigger before it is evaluated. An unknown name is ignored and creates no parameter.
void Animator::ResetTrigger(std::string_view name) {
  if (Param* p = Find(ParamId(name))) {
    p->value = 0.0f;
    p->pulse = false;
  }
}
bool Animator::HasParameter(std::string_view name) const { return Find(ParamId(name)) != nullptr; }

// Lists the parameters that are not zero, as in "A=1.5 B=true"; one known only by id appears as
// "#" and the number.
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

// Forgets the bindings as a whole when any part of the watched skeleton is gone, without writing
// to the bones, since some may no longer exist. Evaluate sees bound_ false and binds again.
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

// Puts the bones back where Bind found them. Lost bones are dropped first so that no destroyed
// transform is written to.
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
  // Must come before RecordRest: a bone still in its animated pose would be recorded as resting
  // there, and offsets would pile up with each Bind.
  RestoreRest();
  Transform* root = AvatarRoot();
  boundRig_ = rig;
  // A figure that has not been shown yet has no bones; build them, and drive it as its kind.
  Figure* fig = root->gameObject->GetComponent<Figure>();
  // A figure on the model root itself wins over one further down.
  if (!fig) fig = root->gameObject->GetComponentInChildren<Figure>(true);
  if (fig) {
    fig->EnsureBuilt();
    // The figure's own kind overrides the rig field, so bone names and rules match the skeleton
    // really built.
    boundRig_ = fig->kind;
  }
  const auto& names = BoneNames(boundRig_);
  for (int i = 0; i < kMaxBones; ++i) {
    BoneBinding& b = bones_[size_t(i)];
    b = BoneBinding{};
    if (names[size_t(i)].empty()) continue;
    // The root may itself be a bone, so its own name is compared before searching below it. A bone
    // that is not found stays null and is skipped later.
    b.t = root->gameObject->name == names[size_t(i)] ? root : root->FindDeep(names[size_t(i)]);
  }
  RecordRest();
  avatarWatch_.Clear();
  boneWatch_.Clear();
  if (root != transform) avatarWatch_.Watch(transform, root);  // a model elsewhere is not watched
  for (const BoneBinding& b : bones_)
    if (b.t) boneWatch_.Watch(root, b.t);
  // Kept so that Evaluate can tell when a model without bones has gained or lost children and is
  // worth another Bind.
  bindChildCount_ = root->ChildCount();
  bound_ = true;

  // Proportions against the reference figure, so strides and drops fit a child as well.
  scale_ = 1.0f;
  if (boundRig_ == RigKind::Quadruped) {
    // The reference body rests 0.5 above its parent, so one at 0.25 gets scale 0.5. The lower
    // limit keeps the scale above zero.
    if (Bone(QuadBone::Body)) scale_ = std::max(0.05f, bones_[0].restPos.y / 0.5f);
  } else if (boundRig_ == RigKind::Humanoid && Bone(H::LeftLowerLeg) && Bone(H::LeftFoot)) {
    // A bone's local rest position is measured from its parent joint, so the lower leg's gives the
    // thigh length and the foot's the shin length.
    thigh_ = std::max(0.01f, glm::length(bones_[Slot(H::LeftLowerLeg)].restPos));
    shin_ = std::max(0.01f, glm::length(bones_[Slot(H::LeftFoot)].restPos));
    // Leg length against the reference of 0.82: a child with 0.205 for each half has 0.41 and gets
    // scale 0.5.
    scale_ = (thigh_ + shin_) / 0.82f;
  } else if (Bone(H::RightLowerArm)) {
    // Without usable legs the upper arm length is the measure, against 0.28. This serves the arms
    // rig and also a humanoid whose leg bones were not found.
    scale_ = std::max(0.01f, glm::length(bones_[Slot(H::RightLowerArm)].restPos)) / 0.28f;
  }
  BindClipStates();
}

void Animator::BindClipStates() {
  // While the flag is set, another Bind keeps the parsed states together with the last value each
  // has seen.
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
    // Without a bar the whole rest is the on clip, and the off clip stays empty, so switching off
    // plays nothing.
    cs.onClip = std::string(Trim(rest.substr(0, bar)));
    if (bar != std::string_view::npos) cs.offClip = std::string(Trim(rest.substr(bar + 1)));
    // Starts from the present value, so a parameter already on at binding does not play its clip;
    // only a later change does.
    cs.last = GetBool(cs.param);
    clipStates_.push_back(std::move(cs));
  }
}

// Plays a clip when a parameter changes, not while it holds. A trigger therefore plays its on clip
// in one evaluation and its off clip in the next, after the value was cleared.
void Animator::UpdateClipStates() {
  for (ClipState& cs : clipStates_) {
    bool now = GetBool(cs.param);
    if (now == cs.last) continue;
    // Recorded before the clip is looked up, so a change without a clip or clip component is used
    // up and not played late.
    cs.last = now;
    const std::string& clip = now ? cs.onClip : cs.offClip;
    // Looked up on the edge only: the clip component may have come or gone since binding.
    if (clip.empty()) continue;
    if (auto* clips = gameObject->GetComponent<ClipAnimation>()) clips->Play(clip);
  }
}

// Returns the animator to its first state: parameters at zero, the first posture at full weight,
// cycles and gestures stopped, and the skeleton bound anew.
void Animator::Rebind() {
  RestoreRest();
  for (Param& p : params_) {
    p.value = 0.0f;
    p.pulse = false;
  }
  posture_ = latched_ = 0;
  weight_.fill(0.0f);
  weight_[0] = 1.0f;
  move_ = turn_ = crouch_ = climbSpeed_ = toTop_ = fromTop_ = 0.0f;
  phase_ = climbPhase_ = clock_ = 0.0f;
  gesture_.fill(-1.0f);
  lastGesture_.fill(false);
  for (IKGoalState& g : ik_) g = IKGoalState{};
  // Matches the parameters zeroed above, so the reset itself does not count as a change and plays
  // no off clip.
  for (ClipState& cs : clipStates_) cs.last = false;
  bound_ = false;
  Bind();
}

void Animator::SetAvatar(Transform* modelRoot) {
  // The old model gets its rest pose back while its bindings still exist; after the root changes
  // they would be lost.
  RestoreRest();
  bound_ = false;
  avatarRoot_ = modelRoot;
  // From now on the avatar path is ignored. With a null model root, the animator's own object is
  // used.
  avatarSet_ = true;
  avatarWatch_.Clear();  // Bind watches the new one
  Bind();
}

void Animator::SetLook(const HumanoidLook& look) {
  Transform* root = AvatarRoot();
  Figure* fig = root->gameObject->GetComponent<Figure>();
  if (!fig) fig = root->gameObject->GetComponentInChildren<Figure>(true);
  if (!fig) return;
  // Rest and unbinding come before the new look, so that Bind afterwards does not write old rest
  // values over the figure's new proportions but records them afresh.
  RestoreRest();
  bound_ = false;
  fig->SetLook(look);
  Bind();
}

// Follows the same order as the humanoid look, and likewise does nothing on a model without a
// Figure.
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
// This may happen in the middle of AnimationSystem's pass, for example from an IK handler; its
// loop allows for the list changing under it.
void Animator::OnDisable() { enabled_.Remove(slot_); }

void Animator::Tick() {
  // A negative speed counts as 0, so time stands still and never runs backwards.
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
  // Runs before the bone check, so clip states also work on an object that has no skeleton, such
  // as a door.
  UpdateClipStates();
  if (BoundBoneCount() > 0) {
    UpdatePosture(dt);
    BuildPose(dt);
    ApplyPose();
    // Last, because handlers and the solver start from the hands as ApplyPose has just placed
    // them.
    RunIK();
  }
  // Outside the bone check, so triggers do not pile up on an object without bones. They are also
  // cleared when dt is 0.
  for (Param& p : params_)
    if (p.pulse) {
      p.value = 0.0f;
      p.pulse = false;
    }
}

// Names the posture being blended towards, which may still have little weight.
std::string_view Animator::PostureName() const { return table_->postures[size_t(posture_)].name; }

float Animator::PostureWeight(std::string_view name) const {
  const int p = table_->FindPosture(name);
  return p >= 0 ? weight_[size_t(p)] : 0.0f;
}

// Chooses the posture from the rig's rules, then advances what BuildPose reads: weights, smoothed
// channels, cycle phases and gesture times.
void Animator::UpdatePosture(float dt) {
  using Rule = AnimationTable::Rule;
  const AnimationTable& t = *table_;
  const AnimationTable::Rig& rig = t.rigs[size_t(boundRig_)];
  // Releases, then the first latch that fires, then the first hold that is set (else the
  // latched posture).
  for (const Rule& r : rig.rules)
    if (r.kind == Rule::Kind::Release && Flag(r.param) && (r.from < 0 || latched_ == r.from)) latched_ = 0;
  for (const Rule& r : rig.rules)
    if (r.kind == Rule::Kind::Latch && Flag(r.param) && (r.from < 0 || latched_ == r.from)) {
      latched_ = r.posture;
      // Only one latch may fire per evaluation; otherwise a second one could start from the
      // posture the first had just set.
      break;
    }
  int target = -1;
  for (const Rule& r : rig.rules) {
    if (r.kind != Rule::Kind::Hold || !Flag(r.param)) continue;
    // Applies to each hold that is set, even one that does not win the target. The change lasts,
    // so when the hold ends the figure goes on to this posture and not the one before.
    if (r.leaves >= 0) latched_ = r.leaves;
    if (target < 0) target = r.posture;
  }
  if (target < 0) target = latched_;
  if (target != posture_) {
    // The slower of the two sets the pace: entering in 0.3 from a posture that takes 0.5 to leave
    // blends for 0.5 seconds.
    blendTime_ = std::max(t.postures[size_t(target)].enter, t.postures[size_t(posture_)].leave);
    posture_ = target;
  }
  const float step = dt / blendTime_;
  const size_t count = t.postures.size();
  // One step serves the rising and the falling weights. A change during a blend can leave three or
  // more above zero, so their eased sum need not be 1 and BuildPose divides by it.
  for (size_t i = 0; i < count; ++i) weight_[i] = Towards(weight_[i], i == size_t(posture_) ? 1.0f : 0.0f, step);

  // Smoothed inputs: a jump of the stick to full never jumps the stride.
  // The one pushed furthest of the move parameters (the first on a tie); four legs only go
  // forwards.
  float rawMove = 0.0f;
  for (size_t i = 0; i < rig.move.size(); ++i) {
    const float v = Channel(rig.move[i]);
    if (i == 0 || std::abs(v) > std::abs(rawMove)) rawMove = v;
  }
  if (boundRig_ == RigKind::Quadruped) rawMove = std::abs(rawMove);
  move_ = Damp(move_, std::clamp(rawMove, -8.0f, 8.0f), 0.12f, dt);
  turn_ = Damp(turn_, std::clamp(Channel(rig.turn), -2.0f, 2.0f), 0.15f, dt);
  crouch_ = Towards(crouch_, Flag(rig.crouch) ? 1.0f : 0.0f, dt / 0.3f);
  climbSpeed_ = Damp(climbSpeed_, std::clamp(Channel(rig.climb), -2.0f, 2.0f), 0.1f, dt);
  toTop_ = Towards(toTop_, Flag(rig.ladderTop) ? 1.0f : 0.0f, dt / 0.4f);
  fromTop_ = Towards(fromTop_, Flag(rig.ladderEntry) ? 1.0f : 0.0f, dt / 0.4f);

  // Cycle rates.
  const float m = std::abs(move_);
  float freq;
  if (boundRig_ == RigKind::Quadruped) {
    // The walk part is full at 0.6 and the run part grows from there to 4. At 2.3 the walk gives
    // 1.1 and the run, half way, 0.5, which makes 1.6 cycles a second.
    const float walk = Clamp01(m / 0.6f), run = Clamp01((m - 0.6f) / 3.4f);
    freq = 1.1f * walk + 1.0f * run;
  } else {
    const float mm = std::min(m, 1.5f);
    // At a move of 1 this is 1.5 cycles a second, and beyond 1.5 it stays at 1.975. The last
    // factor fades the steps in from standstill, and the threshold ends the long tail that Damp
    // leaves.
    freq = mm > 0.002f ? (0.55f + 0.95f * mm) * Clamp01(mm / 0.05f) : 0.0f;
  }
  // Stepping in place while turning on the spot.
  const float still = 1.0f - Clamp01(m / 0.15f);
  freq += still * std::min(std::abs(turn_), 1.5f) * 1.1f;
  // Walking backwards runs the same cycle in reverse.
  phase_ = Fract(phase_ + dt * freq * (move_ < 0.0f ? -1.0f : 1.0f));
  climbPhase_ = Fract(climbPhase_ + dt * 0.9f * climbSpeed_);
  clock_ += dt;
  if (clock_ > 3600.0f) clock_ -= 3600.0f;  // every oscillation here repeats within it

  for (size_t g = 0; g < t.gestures.size(); ++g) {
    const bool on = Flag(t.gestures[g].param);
    // Only the rising edge starts a gesture, so holding the bool plays it once. A new edge during
    // play starts it over.
    if (on && !lastGesture_[g]) gesture_[g] = 0.0f;
    lastGesture_[g] = on;
    if (gesture_[g] >= 0.0f) {
      gesture_[g] += dt;
      if (gesture_[g] > t.gestures[g].seconds) gesture_[g] = -1.0f;
    }
  }
}

void Animator::BuildPose(float /*dt*/) {
  pose_.Clear();
  const AnimationTable& t = *table_;
  const size_t count = t.postures.size();
  // Eased weights, gathered by the pose they take on this rig: postures sharing a pose (or the
  // rig's fallback) build it once.
  std::array<float, kMaxPostures> e{};
  std::array<int, kMaxPostures> poseOf{};
  float sum = 0.0f;
  for (size_t i = 0; i < count; ++i) {
    // Easing is applied here and not to the stored weights, which stay linear so that a blend can
    // turn round midway.
    sum += (e[i] = Smooth01(weight_[i]));
    poseOf[i] = t.PoseOf(int(i), boundRig_);
  }
  // If no posture has weight, the first stands in at full strength, which also avoids dividing by
  // zero below.
  if (sum < 1e-6f) e[0] = sum = 1.0f;
  for (size_t i = 0; i < count; ++i) {
    if (e[i] < 1e-5f || poseOf[i] < 0) continue;
    float w = e[i];
    bool first = true;
    // An earlier posture with the same pose has already gathered this one's weight. Both loops use
    // the same threshold, so no weight is counted twice or lost between them.
    for (size_t j = 0; j < i; ++j)
      if (poseOf[j] == poseOf[i] && e[j] >= 1e-5f) first = false;
    if (!first) continue;
    for (size_t j = i + 1; j < count; ++j)
      if (poseOf[j] == poseOf[i] && e[j] >= 1e-5f) w += e[j];
    scratch_.Clear();
    BuildTablePose(t.poses[size_t(poseOf[i])], scratch_);
    // Divided by the sum so the shares make up one whole pose: eased weights of 0.5, 0.5 and 0.25
    // become 0.4, 0.4 and 0.2.
    pose_.AddWeighted(scratch_, w / sum);
  }
}

void Animator::ApplyPose() {
  for (int i = 0; i < kMaxBones; ++i) {
    BoneBinding& b = bones_[size_t(i)];
    if (!b.t) continue;
    // Built from the rest rotation each time and not from the current one, so the pose does not
    // drift from frame to frame.
    b.t->SetLocalRotation(b.restRot * math::Euler(pose_.euler[size_t(i)]));
    // Only the first bone is moved; the others turn in place, which keeps the limbs at their
    // length.
    if (i == 0) b.t->SetLocalPosition(b.restPos + pose_.rootOffset);
  }
}

// ---- hand targets ---------------------------------------------------------------------------

void Animator::SetIKPosition(AvatarIKGoal goal, const glm::vec3& p) { ik_[size_t(goal)].position = p; }
void Animator::SetIKRotation(AvatarIKGoal goal, const glm::quat& q) { ik_[size_t(goal)].rotation = q; }
// RunIK sets the weights back to 0 before it calls the handlers, so a handler must set them in
// every pass to keep a hand on its target.
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float w) { ik_[size_t(goal)].positionWeight = Clamp01(w); }
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float w) { ik_[size_t(goal)].rotationWeight = Clamp01(w); }
glm::vec3 Animator::GetIKPosition(AvatarIKGoal goal) const { return ik_[size_t(goal)].position; }
float Animator::GetIKPositionWeight(AvatarIKGoal goal) const { return ik_[size_t(goal)].positionWeight; }

void Animator::RunIK() {
  if (boundRig_ == RigKind::Quadruped) return;
  for (int s = 0; s < 2; ++s) {
    IKGoalState& g = ik_[size_t(s)];
    Transform* hand = Bone(kHand[s]);
    // Goals start at the animated hand, so a handler that raises a weight without giving a target
    // leaves the hand where it is.
    g.position = hand ? hand->Position() : glm::vec3(0.0f);
    g.rotation = hand ? hand->Rotation() : glm::quat(1, 0, 0, 0);
    g.positionWeight = g.rotationWeight = 0.0f;
  }
  inIK_ = true;
  for (const auto& c : gameObject->Components()) {
    if (c.get() == this || !c->IsActiveAndEnabled()) continue;
    // Handlers on this object run in component order and the event follows. They share the same
    // goals, so the last to write one wins.
    if (auto* r = dynamic_cast<IAnimatorIK*>(c.get())) r->OnAnimatorIK(*this);
  }
  onAnimatorIK.Raise(*this);
  inIK_ = false;
  for (int s = 0; s < 2; ++s) {
    const IKGoalState& g = ik_[size_t(s)];
    if (g.positionWeight <= 0.0f && g.rotationWeight <= 0.0f) continue;
    // Looked up after the handlers have run, since one that calls SetAvatar or Rebind replaces the
    // bindings.
    Transform *upper = Bone(kUpperArm[s]), *lower = Bone(kLowerArm[s]), *hand = Bone(kHand[s]);
    if (!upper || !lower || !hand) continue;
    // Elbows point down, back and out, as when holding something in front of the chest.
    Transform* base = upper->Parent() ? upper->Parent() : upper;
    // Taken in the frame of the upper arm's parent so that the elbows follow the body as it turns;
    // kSide mirrors the outward part for the two arms.
    const glm::vec3 pole = base->TransformDirection(glm::vec3(kSide[s] * 0.4f, -1.0f, -0.5f));
    TwoBoneIK::Solve(upper, lower, hand, g.position, g.positionWeight, g.rotation, g.rotationWeight, pole);
  }
}

}  // namespace hw
