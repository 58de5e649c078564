#pragma once
// The named bones of the figures the animator drives. Bones are plain scene objects found by
// name below the animator's model, so a figure authored by hand in a scene file works as well
// as one built by Figures, as long as it keeps the names and the rest orientation: every limb
// hangs along its local -Y axis from its joint, +Z is the figure's front.
#include <array>
#include <cstdint>
#include <string_view>

#include <glm/glm.hpp>

namespace hw {

enum class RigKind : uint8_t {
  Humanoid,   // two legs, two arms
  Quadruped,  // four legs, a tail
  Arms,       // a pair of first-person arms
};

constexpr int kMaxBones = 20;

// Humanoid bones; the first-person arms use the same slots (ArmsRoot in the Hips slot).
enum class HumanBone : uint8_t {
  Hips, Spine, Chest, Neck, Head,
  LeftUpperArm, LeftLowerArm, LeftHand,
  RightUpperArm, RightLowerArm, RightHand,
  LeftUpperLeg, LeftLowerLeg, LeftFoot,
  RightUpperLeg, RightLowerLeg, RightFoot,
  Count
};

enum class QuadBone : uint8_t {
  Body, Neck, Head, Jaw, Tail,
  FrontLeftUpperLeg, FrontLeftLowerLeg, FrontLeftPaw,
  FrontRightUpperLeg, FrontRightLowerLeg, FrontRightPaw,
  HindLeftUpperLeg, HindLeftLowerLeg, HindLeftPaw,
  HindRightUpperLeg, HindRightLowerLeg, HindRightPaw,
  Count
};

constexpr int Slot(HumanBone b) { return int(b); }
constexpr int Slot(QuadBone b) { return int(b); }

// The bone names of a rig, indexed by slot; an empty name is a slot the rig does not use.
const std::array<std::string_view, kMaxBones>& BoneNames(RigKind rig);
int BoneCount(RigKind rig);
// The slot of a bone name in a rig, or -1.
int BoneSlot(RigKind rig, std::string_view name);

// A pose as offsets from the rest pose: Euler angles per bone (degrees, applied Z, X, Y like
// every Euler angle here) and a translation of the root bone (metres, in its parent's space).
struct Pose {
  std::array<glm::vec3, kMaxBones> euler{};
  glm::vec3 rootOffset{0.0f};

  void Clear() {
    euler.fill(glm::vec3(0.0f));
    rootOffset = glm::vec3(0.0f);
  }
  void AddWeighted(const Pose& p, float w) {
    for (int i = 0; i < kMaxBones; ++i) euler[size_t(i)] += p.euler[size_t(i)] * w;
    rootOffset += p.rootOffset * w;
  }
  glm::vec3& operator[](HumanBone b) { return euler[size_t(b)]; }
  glm::vec3& operator[](QuadBone b) { return euler[size_t(b)]; }
  const glm::vec3& operator[](HumanBone b) const { return euler[size_t(b)]; }
  const glm::vec3& operator[](QuadBone b) const { return euler[size_t(b)]; }
};

}  // namespace hw
