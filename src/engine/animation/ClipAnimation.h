#pragma once
// Clip animations by clip name on any object (doors, panels, a falling tree, the eyes panel):
// Play, IsPlaying, Length. The clips are authored files (AnimationClip.h); an object lists the
// ones it uses, and a clip asked for by name that is not listed is read on first use.
//
// Scene files:
//   component ClipAnimation {
//     clips ["ElevatorDoorOpen", "ElevatorDoorClose"]
//   }
//
// Play samples the clip's start at once; the clip advances after every frame's late updates,
// from the frame after Play, so a clip of length L reports playing for L seconds of frames.
// The advancing is AnimationSystem's, after every script's late update.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/IAnimatable.h"
#include "engine/animation/TransformWatch.h"
#include "engine/scene/Component.h"
#include "engine/scene/InstanceList.h"

namespace hw {

class Transform;

class ClipAnimation : public Component {
 public:
  // ---- authored ----
  std::vector<std::string> clips;  // entries under data/clips/, e.g. "Eyes_Close", "doors/LiftOpen"
  std::string defaultClip;         // empty: the first of clips
  bool playAutomatically = false;  // plays the default clip before the first frame
  bool unscaledTime = false;       // every clip on real time (a clip file may ask for it too)

  // Plays the default clip, or the named one from its start, stopping the one playing. False
  // (and a log line) when there is no such clip or the object is inactive.
  bool Play();
  bool Play(std::string_view clipName);
  // Stops where it is; the objects keep the last sampled pose.
  void Stop();
  void Stop(std::string_view clipName);
  bool IsPlaying() const { return playing_; }
  bool IsPlaying(std::string_view clipName) const;
  // The clip's length in seconds (0 for an unknown clip).
  float Length(std::string_view clipName);
  bool HasClip(std::string_view clipName) const;
  const std::string& CurrentClip() const;  // the last one played ("" when none)
  float Time() const { return float(time_); }
  std::string DefaultClipName() const;

  // A clip made in code, used as if it were listed.
  void AddClip(std::shared_ptr<const AnimationClip> clip);
  // Puts the objects at time t of a clip without playing it.
  void Sample(std::string_view clipName, float t);
  // Advances the playing clip by dt seconds (the frame loop calls this).
  void Advance(float dt);

  void OnCreate() override;
  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  // Every enabled clip animation, in the order they were enabled (AnimationSystem walks it).
  static const InstanceList<ClipAnimation>& Enabled() { return enabled_; }
  // One frame's step of the playing clip (AnimationSystem calls it).
  void Tick();

 private:
  static inline InstanceList<ClipAnimation> enabled_;
  InstanceSlot slot_;
  struct TransformSink {
    const ClipTrack* track;
    Transform* target;
  };
  struct FloatSink {
    const ClipTrack* track;
    IAnimatable* target;
    const Transform* host;  // the object carrying it
    const Component* component;  // the same component, to see it is still attached
  };
  const AnimationClip* Find(std::string_view clipName) const;
  const AnimationClip* FindOrLoad(std::string_view clipName);
  void Bind(const AnimationClip& clip, std::vector<TransformSink>& ts, std::vector<FloatSink>& fs) const;
  static void Apply(float t, const std::vector<TransformSink>& ts, const std::vector<FloatSink>& fs);
  // The playing clip's sinks, bound again when one of their objects went away.
  void BindPlaying();
  bool SinksAlive() const;

  std::vector<std::shared_ptr<const AnimationClip>> loaded_;
  const AnimationClip* current_ = nullptr;
  std::vector<TransformSink> transformSinks_;
  std::vector<FloatSink> floatSinks_;
  TransformWatch watch_;
  double time_ = 0.0;
  uint64_t startFrame_ = 0;
  bool playing_ = false;
};

}  // namespace hw
