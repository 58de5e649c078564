/*
 * Plays clips by sampling their tracks and writing the results into transforms, active flags and
 * animatable float properties. A clip name is resolved through the component's own cache, its
 * tracks are bound to target objects, and the bound lists are then sampled at a given time. Play
 * does this once for time zero, and Tick then moves the clock on and samples again, binding afresh
 * first when a target has gone. Bound entries hold raw pointers into the cached clips, so a clip
 * has to stay cached while it plays.
 */
#include "engine/animation/ClipAnimation.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"

namespace hw {

HW_COMPONENT(ClipAnimation) {
  t.Field("clips", &ClipAnimation::clips)
      .Field("defaultClip", &ClipAnimation::defaultClip)
      .Field("playAutomatically", &ClipAnimation::playAutomatically)
      .Field("unscaledTime", &ClipAnimation::unscaledTime)
      .ExposeGetter("isPlaying", [](const ClipAnimation& a) { return a.IsPlaying(); })
      .ExposeGetter("clip", [](const ClipAnimation& a) { return a.CurrentClip(); })
      .ExposeGetter("time", [](const ClipAnimation& a) { return a.Time(); });
}

namespace {
// CurrentClip returns a reference, so its "no clip" answer needs a string that outlives the call.
const std::string kEmpty;
}

void ClipAnimation::OnCreate() {
  // Reading the listed clips now reports a missing or broken one when the scene loads.
  for (const std::string& entry : clips) {
    // Clips are matched by clip name, not by entry, so once one is loaded a second entry with that
    // name in another folder is skipped.
    if (Find(AnimationClip::ClipNameOf(entry))) continue;
    std::string err;
    if (auto clip = AnimationClip::Load(entry, &err))
      loaded_.push_back(std::move(clip));
    else
      LogWarning("ClipAnimation on '" + gameObject->name + "': " + err);
  }
}

void ClipAnimation::OnStart() {
  if (playAutomatically) Play();
}

void ClipAnimation::OnEnable() { enabled_.Add(this, slot_); }

void ClipAnimation::OnDisable() {
  // Enabling again does not resume the clip: OnEnable just registers the component. The current
  // clip and its time are kept, so CurrentClip and Time still answer.
  playing_ = false;
  enabled_.Remove(slot_);
}

void ClipAnimation::Tick() {
  // Play has already shown time zero in its own frame. Adding that frame's delta as well would
  // skip the start of the clip.
  if (!playing_ || startFrame_ == Time::frameCount) return;  // a clip started this frame starts next
  // Either side can ask for real time, and neither can overrule the other's request.
  const bool real = unscaledTime || (current_ && current_->unscaledTime);
  Advance(real ? Time::unscaledDeltaTime : Time::deltaTime);
}

const AnimationClip* ClipAnimation::Find(std::string_view clipName) const {
  for (const auto& c : loaded_)
    if (c->name == clipName) return c.get();
  return nullptr;
}

const AnimationClip* ClipAnimation::FindOrLoad(std::string_view clipName) {
  if (const AnimationClip* c = Find(clipName)) return c;
  // A listed entry may sit in a folder ("doors/LiftOpen" is the clip "LiftOpen").
  std::string entry(clipName);
  for (const std::string& e : clips)
    if (AnimationClip::ClipNameOf(e) == clipName) entry = e;
  std::string err;
  auto clip = AnimationClip::Load(entry, &err);
  // A failure is not remembered, so asking for the same missing clip again reads and logs again.
  if (!clip) {
    LogWarning("ClipAnimation on '" + gameObject->name + "': no clip '" + std::string(clipName) + "' (" + err + ")");
    return nullptr;
  }
  loaded_.push_back(std::move(clip));
  // The clip is owned through a shared pointer, so this address stays good when the vector grows.
  return loaded_.back().get();
}

void ClipAnimation::AddClip(std::shared_ptr<const AnimationClip> clip) {
  if (!clip) return;
  for (auto& c : loaded_)
    if (c->name == clip->name) {
      // The old clip may be freed by the assignment below, so playback has to let go of it first.
      // The sinks keep its track pointers, but they are not read until Play binds a new clip.
      if (current_ == c.get()) {
        playing_ = false;
        current_ = nullptr;
      }
      c = std::move(clip);
      return;
    }
  loaded_.push_back(std::move(clip));
}

bool ClipAnimation::HasClip(std::string_view clipName) const { return Find(clipName) != nullptr; }

const std::string& ClipAnimation::CurrentClip() const { return current_ ? current_->name : kEmpty; }

// The order is the authored default, the first listed entry, then the first loaded clip, which
// lets an object with nothing but code-made clips play one. An empty result makes Play fail with a
// warning.
std::string ClipAnimation::DefaultClipName() const {
  if (!defaultClip.empty()) return defaultClip;
  if (!clips.empty()) return AnimationClip::ClipNameOf(clips.front());
  if (!loaded_.empty()) return loaded_.front()->name;
  return {};
}

float ClipAnimation::Length(std::string_view clipName) {
  const AnimationClip* c = FindOrLoad(clipName);
  return c ? c->length : 0.0f;
}

bool ClipAnimation::IsPlaying(std::string_view clipName) const {
  return playing_ && current_ && current_->name == clipName;
}

bool ClipAnimation::Play() {
  const std::string name = DefaultClipName();
  if (name.empty()) {
    LogWarning("ClipAnimation on '" + gameObject->name + "': no default clip to play");
    return false;
  }
  return Play(name);
}

bool ClipAnimation::Play(std::string_view clipName) {
  if (!IsActiveAndEnabled()) {
    LogWarning("ClipAnimation on '" + gameObject->name + "': cannot play '" + std::string(clipName) +
               "' while inactive");
    return false;
  }
  const AnimationClip* clip = FindOrLoad(clipName);
  // Nothing has been changed yet, so after a failed lookup the clip already playing carries on.
  if (!clip) return false;
  current_ = clip;
  BindPlaying();
  time_ = 0.0;
  startFrame_ = Time::frameCount;
  playing_ = true;
  Apply(0.0f, transformSinks_, floatSinks_);
  // A zero-length clip that ends is finished once its single pose is applied. The call still
  // counts as a success.
  if (clip->Ends() && clip->length <= 0.0f) playing_ = false;
  return true;
}

void ClipAnimation::Stop() { playing_ = false; }

void ClipAnimation::Stop(std::string_view clipName) {
  if (IsPlaying(clipName)) playing_ = false;
}

void ClipAnimation::Advance(float dt) {
  if (!playing_ || !current_) return;
  // This has to come before sampling, because the sinks are raw pointers to objects that may have
  // been destroyed since the last step.
  if (!SinksAlive()) BindPlaying();
  time_ += double(dt);
  // The end pose is sampled at exactly the length, whatever the frame step. With length 1.0, a
  // step from 0.99 to 1.006 applies 1.0, while Time goes on reporting 1.006.
  if (current_->Ends() && time_ >= double(current_->length)) {
    Apply(current_->length, transformSinks_, floatSinks_);
    playing_ = false;
    return;
  }
  Apply(current_->LocalTime(time_), transformSinks_, floatSinks_);
}

void ClipAnimation::Sample(std::string_view clipName, float t) {
  const AnimationClip* clip = FindOrLoad(clipName);
  if (!clip) return;
  // Local sink lists leave the playing clip's bindings and clock untouched.
  std::vector<TransformSink> ts;
  std::vector<FloatSink> fs;
  Bind(*clip, ts, fs);
  Apply(clip->LocalTime(t), ts, fs);
}

void ClipAnimation::Bind(const AnimationClip& clip, std::vector<TransformSink>& ts, std::vector<FloatSink>& fs) const {
  ts.clear();
  fs.clear();
  for (const ClipTrack& tr : clip.tracks) {
    Transform* target = tr.path.empty() ? transform : transform->Find(tr.path);
    if (!target) {
      LogWarning("clip '" + clip.name + "' on '" + gameObject->name + "': no object '" + tr.path + "'");
      // A missing object costs just its own track; the rest of the clip still binds.
      continue;
    }
    if (tr.property != ClipProperty::Float) {
      ts.push_back({&tr, target});
      continue;
    }
    bool any = false;
    for (const auto& c : target->gameObject->Components())
      if (auto* a = dynamic_cast<IAnimatable*>(c.get())) {
        // One float track feeds each animatable component on the object, with one sink apiece.
        fs.push_back({&tr, a, target, c.get()});
        any = true;
      }
    if (!any)
      LogWarning("clip '" + clip.name + "' on '" + gameObject->name + "': nothing at '" + tr.path +
                 "' takes the float '" + tr.floatName + "'");
  }
}

void ClipAnimation::BindPlaying() {
  Bind(*current_, transformSinks_, floatSinks_);
  watch_.Clear();
  for (const TransformSink& s : transformSinks_) watch_.Watch(transform, s.target);
  for (const FloatSink& s : floatSinks_) watch_.Watch(transform, s.host);
}

bool ClipAnimation::SinksAlive() const {
  // This check goes first because the loop below follows the host pointers. The loop is still
  // needed: a component can be removed while its object lives on. The stored component pointer is
  // compared, not followed.
  if (!watch_.Intact()) return false;
  for (const FloatSink& s : floatSinks_) {
    bool attached = false;
    for (const auto& c : s.host->gameObject->Components()) attached = attached || c.get() == s.component;
    if (!attached) return false;
  }
  return true;
}

void ClipAnimation::Apply(float t, const std::vector<TransformSink>& ts, const std::vector<FloatSink>& fs) {
  for (const TransformSink& s : ts) {
    const glm::vec3 sample = s.track->Sample(t);
    const int axis = s.track->component;
    // A one-axis track keeps the other two as they are.
    auto merged = [&](glm::vec3 cur) {
      // A negative component means the track drives the whole vector. Otherwise the value comes in
      // x: component 1 with a sample of 2 turns (5, 0, 1) into (5, 2, 1).
      if (axis < 0) return sample;
      cur[axis] = sample.x;
      return cur;
    };
    switch (s.track->property) {
      case ClipProperty::Position: s.target->SetLocalPosition(merged(s.target->LocalPosition())); break;
      case ClipProperty::Rotation: s.target->SetLocalEulerAngles(merged(s.target->LocalEulerAngles())); break;
      case ClipProperty::Scale: s.target->SetLocalScale(merged(s.target->LocalScale())); break;
      case ClipProperty::Active: {
        // The flag is stored as a number and switches at one half: 0.49 is off, 0.5 is on.
        const bool on = sample.x >= 0.5f;
        if (s.target->gameObject->ActiveSelf() != on) s.target->gameObject->SetActive(on);
        break;
      }
      // Bind sends float tracks to the other list, so none arrive here.
      case ClipProperty::Float: break;
    }
  }
  for (const FloatSink& s : fs) {
    const AnimatedProperty p{s.track->floatName, s.track->floatId};
    s.target->SetAnimatedFloat(p, s.track->Sample(t).x);
  }
}

}  // namespace hw
