/*
 * Holds the fixed bone-name tables behind the rig lookups. BoneNames picks a rig's table, and
 * BoneSlot searches that table for the index under which poses store the bone. Each table must
 * keep the order of its enum in Rig.h, because a name's position is its slot.
 */
#include "engine/animation/Rig.h"

namespace hw {

namespace {
constexpr std::array<std::string_view, kMaxBones> kHuman = {
    "Hips",         "Spine",         "Chest",        "Neck",          "Head",          "LeftUpperArm",
    "LeftLowerArm", "LeftHand",      "RightUpperArm", "RightLowerArm", "RightHand",     "LeftUpperLeg",
    "LeftLowerLeg", "LeftFoot",      "RightUpperLeg", "RightLowerLeg", "RightFoot",     "",
    "",             ""};
constexpr std::array<std::string_view, kMaxBones> kQuad = {
    "Body",
    "Neck",
    "Head",
    "Jaw",
    "Tail",
    "FrontLeftUpperLeg",
    "FrontLeftLowerLeg",
    "FrontLeftPaw",
    "FrontRightUpperLeg",
    "FrontRightLowerLeg",
    "FrontRightPaw",
    "HindLeftUpperLeg",
    "HindLeftLowerLeg",
    "HindLeftPaw",
    "HindRightUpperLeg",
    "HindRightLowerLeg",
    "HindRightPaw",
    "",
    "",
    ""};
// Left empty between used slots, so that the arms keep the humanoid's numbers: LeftHand is slot 7
// in both.
constexpr std::array<std::string_view, kMaxBones> kArms = {
    "ArmsRoot", "", "", "", "", "LeftUpperArm", "LeftLowerArm", "LeftHand", "RightUpperArm", "RightLowerArm",
    "RightHand", "", "", "", "", "", "", "", "", ""};
}  // namespace

const std::array<std::string_view, kMaxBones>& BoneNames(RigKind rig) {
  switch (rig) {
    case RigKind::Quadruped: return kQuad;
    case RigKind::Arms: return kArms;
    case RigKind::Humanoid: break;
  }
  return kHuman;
}

int BoneCount(RigKind rig) {
  return rig == RigKind::Quadruped ? int(QuadBone::Count) : int(HumanBone::Count);
}

int BoneSlot(RigKind rig, std::string_view name) {
  // Unused slots hold empty names, so an empty search would otherwise match one, such as slot 17
  // of the humanoid.
  if (name.empty()) return -1;
  const auto& names = BoneNames(rig);
  for (int i = 0; i < kMaxBones; ++i)
    if (names[size_t(i)] == name) return i;
  return -1;
}

}  // namespace hw
