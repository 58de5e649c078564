#pragma once
// What an Animator's parameters mean: the parameters every animator declares, the postures,
// how the parameters move a figure between them, and the pose of each posture, per rig. The
// game supplies it as a data file (the format is in data/animation/README.md); the engine
// only knows the procedural motions a pose can build on (a walk cycle, a ladder cycle, a
// four-legged gait, a pair of first-person arms) and how poses blend.
//
//   AnimationTable::SetSource("animation/postures.anim");  // the game, before play; read on
//                                                         // first use below the data folder
//   AnimationTable::Install(AnimationTable::Parse(text, "test.anim", error));  // tests
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/animation/Rig.h"

namespace hw {

// The built-in motions a pose may start from.
enum class Motion : uint8_t {
  None,
  Walk,    // legs planted under the hips, stepping with the move and turn channels
  Ladder,  // hand over hand on rungs, bending over the top or stepping on from it
  Gait,    // four legs: trot at a walk, bound at a run
  Arms,    // first-person arms: bob with the steps, reach for the rungs
};

inline constexpr int kMaxPostures = 16;
inline constexpr int kMaxGestures = 4;
inline constexpr int kRigKinds = 3;

struct AnimationTable {
  // A wave added to a bone: amplitude (degrees, or metres for the root) times
  // sin(2 pi freq t + phase); Cos uses the cosine, SinPositive only the positive half.
  struct Wave {
    enum class Kind : uint8_t { Sin, Cos, SinPositive };
    Kind kind = Kind::Sin;
    glm::vec3 amplitude{0.0f};
    float freq = 0.0f;   // Hz
    float phase = 0.0f;  // radians
  };
  // An offset of one bone from its rest pose (Euler degrees), or of the root (slot -1; metres
  // at the reference size, scaled with the figure).
  struct Offset {
    int slot = -1;
    glm::vec3 value{0.0f};
    std::vector<Wave> waves;
  };
  struct Pose {
    Motion motion = Motion::None;
    float drop = 0.0f;           // Walk: the hips lowered by this (metres at the reference size)
    int climbPosture = -1;       // Arms: the posture whose weight puts the hands on the rungs
    std::vector<int> gestures;   // gestures played on top of this pose
    std::vector<Offset> offsets;
  };
  struct Param {
    std::string name;
    uint32_t id = 0;
    bool isBool = false;
  };
  struct Posture {
    std::string name;
    float enter = 0.3f;  // seconds to blend in
    float leave = 0.0f;  // at least this to blend out of it
    std::array<int, kRigKinds> pose{-1, -1, -1};  // by rig; -1: the rig's fallback
  };
  // A one-shot movement on top of the pose: a bool parameter's rising edge plays it.
  struct Gesture {
    std::string name;
    int param = -1;
    float seconds = 1.0f;
    std::array<int, kRigKinds> pose{-1, -1, -1};  // offsets at the peak, eased in and out
  };
  struct Rule {
    enum class Kind : uint8_t { Release, Latch, Hold };
    Kind kind = Kind::Hold;
    int param = -1;
    int posture = 0;
    int from = -1;    // only while latched in this posture
    int leaves = -1;  // Hold: while held, the latched posture becomes this
  };
  // What the parameters drive on one rig.
  struct Rig {
    std::vector<int> move;  // the stride: the one pushed furthest
    int turn = -1, climb = -1, crouch = -1, ladderTop = -1, ladderEntry = -1;
    std::vector<Rule> rules;  // releases, latches and holds, in file order
    int fallbackPose = -1;    // the pose of postures that have none of their own on this rig
  };

  std::vector<Param> params;
  std::vector<Posture> postures;  // the first is where every figure starts
  std::vector<Gesture> gestures;
  std::vector<Pose> poses;
  std::array<Rig, kRigKinds> rigs{};
  std::string source;  // the file it was read from

  int FindParam(std::string_view name) const;
  int FindPosture(std::string_view name) const;
  // The pose a posture takes on a rig (an index into poses), or -1 for none.
  int PoseOf(int posture, RigKind rig) const;

  // Reads the text format; null with "file:line: what" in error when it is wrong.
  static std::shared_ptr<const AnimationTable> Parse(std::string_view text, const std::string& file,
                                                     std::string& error);
  static std::shared_ptr<const AnimationTable> Load(const std::string& path, std::string& error);

  // The table new animators take. Install replaces it (animators made before keep theirs);
  // SetSource names a file below the data folder that Current reads on first use.
  static void Install(std::shared_ptr<const AnimationTable> table);
  static void SetSource(std::string relativePath);
  // Never null: without a source, or when the source is broken (logged), an empty table
  // with one posture, "Idle", on every rig's base motion.
  static const std::shared_ptr<const AnimationTable>& Current();
};

}  // namespace hw
