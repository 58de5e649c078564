// The animation's per-frame work makes no allocation once running: walking, turning, hand
// targets, a guard animal and a playing clip, frame after frame.
#include <gtest/gtest.h>

#include "AnimTestUtil.h"
#include "support/CountingNew.h"
#include "engine/animation/ClipAnimation.h"

namespace {

using animtest::AnimWorld;
using hw::AvatarIKGoal;

// Sets a full-weight right-hand target in every IK pass, so the measured frames include the
// hand-target work.
struct Reach : hw::Component, hw::IAnimatorIK {
  void OnAnimatorIK(hw::Animator& a) override {
    a.SetIKPositionWeight(AvatarIKGoal::RightHand, 1.0f);
    a.SetIKPosition(AvatarIKGoal::RightHand, {0.3f, 1.2f, 0.4f});
  }
};

TEST_F(AnimWorld, AnimatingAFrameAllocatesNothing) {
  if (!hw::test::kCountingNew) GTEST_SKIP() << "allocations are not counted under the sanitizer";
  hw::Animator* man = Character(hw::HumanoidLook::Preset("Neighbour"));
  man->gameObject->AddComponent<Reach>();
  hw::Animator* dog = Dog();
  std::string err;
  // One key at 0 and one at 30 degrees a second later, looping, so the clip never runs out while
  // frames are measured.
  auto clip = hw::AnimationClip::Parse("wrap loop\ntrack \"\" rotation.y\n 0 0\n 1 30\n", "Swing", "Swing.clip", err);
  ASSERT_TRUE(clip) << err;
  auto* anim = man->gameObject->AddComponent<hw::ClipAnimation>();
  anim->AddClip(clip);
  ASSERT_TRUE(anim->Play("Swing"));

  const uint32_t speed = hw::Animator::ParamId("Speed"), turn = hw::Animator::ParamId("Turn");
  // Whatever the first frames allocate happens here, before the counter is read.
  Frames(10);
  const long before = hw::test::Allocations();
  for (int i = 0; i < 120; ++i) {
    man->SetFloat(speed, 0.5f + 0.5f * float(i % 2));
    man->SetFloat(turn, i < 60 ? 0.4f : -0.4f);
    // The dog's speed goes in by name and the man's by ready-made id, so both ways are measured.
    dog->SetFloat("Speed_f", 3.0f);
    man->SetBool("Crouch", i >= 90);
    // Evaluated directly rather than through Frames, which keeps the world's own step out of the
    // count.
    man->Evaluate(float(animtest::kFrame));
    dog->Evaluate(float(animtest::kFrame));
    anim->Advance(float(animtest::kFrame));
  }
  EXPECT_EQ(hw::test::Allocations() - before, 0);
  EXPECT_TRUE(anim->IsPlaying());
  EXPECT_GT(man->transform->LocalEulerAngles().y, 1.0f) << "the clip was driving the root";
}

}  // namespace
