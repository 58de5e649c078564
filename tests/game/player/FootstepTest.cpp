// Footsteps: which clip plays, and how loud the step is as a noise.
#include "PlayerFixture.h"

#include <set>

namespace hwtest {
namespace {

// Makes a clip of 64 silent samples. The tests tell clips apart by name and pointer, so the sound
// itself does not matter.
hw::AudioClipRef Clip(const std::string& name) {
  return std::make_shared<hw::AudioClip>(name, std::vector<int16_t>(64, 0), 1, 22050);
}

using FootstepTest = PlayerTest;

TEST_F(FootstepTest, NeverRepeatsTheLastClipAndUsesEveryOther) {
  std::vector<hw::AudioClipRef> clips = {Clip("a"), Clip("b"), Clip("c"), Clip("d")};
  std::set<std::string> heard;
  // The front clip counts as the one just played, so even the first pick must differ from it.
  hw::AudioClipRef last = clips[0];
  for (int i = 0; i < 200; ++i) {
    hw::AudioClipRef c = M_FPSController::NextFootstep(clips);
    ASSERT_TRUE(c);
    EXPECT_NE(c, last) << "step " << i;
    // The order of the caller's list is the memory of the last step: the pick is moved to the
    // front and the next pick passes over the front. A caller that rebuilt or sorted the list
    // between steps could hear a repeat.
    EXPECT_EQ(clips[0], c) << "the clip played moves to the front";
    EXPECT_EQ(clips.size(), 4u);
    heard.insert(c->name);
    last = c;
  }
  EXPECT_EQ(heard.size(), 4u);
}

TEST_F(FootstepTest, ASingleClipPlaysEveryStepAndNoneGivesNothing) {
  std::vector<hw::AudioClipRef> one = {Clip("only")};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(M_FPSController::NextFootstep(one), one[0]);
  std::vector<hw::AudioClipRef> none;
  EXPECT_EQ(M_FPSController::NextFootstep(none), nullptr);
}

TEST_F(FootstepTest, TwoClipsAlternate) {
  std::vector<hw::AudioClipRef> clips = {Clip("a"), Clip("b")};
  std::string seq;
  for (int i = 0; i < 6; ++i) seq += M_FPSController::NextFootstep(clips)->name;
  // From the order a, b the front clip a is passed over, so b plays and moves to the front. Then a
  // is the only other one, and so on in turn.
  EXPECT_EQ(seq, "bababa");
}

struct StepNoiseCase {
  const char* name;
  bool crouched;
  float stickY;
  float noise;
};

class StepNoiseTest : public PlayerTest, public ::testing::WithParamInterface<StepNoiseCase> {};

// A step's noise is the animator's "Speed", a third of it crouched.
TEST_P(StepNoiseTest, AStepMakesTheNoiseOfItsSpeed) {
  const StepNoiseCase& c = GetParam();
  Floor();
  M_FPSController* p = Player();
  p->walk_footsteps = {Clip("w1"), Clip("w2")};
  p->crouch_footsteps = {Clip("c1"), Clip("c2")};
  NoiseMeterController* meter = NoiseMeter();
  Frames(5);
  if (c.crouched) p->CrouchOnOff();
  ASSERT_EQ(p->crouch, c.crouched);
  Stick(0, c.stickY);
  // Runs frame by frame and stops at the first noise, so the values below belong to that step. The
  // cap of 600 frames turns a missing footstep into a failure instead of an endless loop.
  for (int i = 0; i < 600 && meter->noiseCount == 0; ++i) Frames(1);
  ASSERT_GT(meter->noiseCount, 0) << "no footstep";
  EXPECT_NEAR(meter->noiseLevel, c.noise, 1e-5f);
  EXPECT_NEAR(p->audioSource->volume, c.noise, 1e-5f);
  EXPECT_GT(p->audioSource->OneShotCount(), 0u);
}

// A full stick gives 1.0 standing and 1.0 / 3 crouched. A stick at 0.2 gives 0.45, so the noise is
// not simply the stick's value.
INSTANTIATE_TEST_SUITE_P(Steps, StepNoiseTest,
                         ::testing::Values(StepNoiseCase{"Run", false, 1.0f, 1.0f},
                                           StepNoiseCase{"SlowWalk", false, 0.2f, 0.45f},
                                           StepNoiseCase{"CrouchedFull", true, 1.0f, 1.0f / 3.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FootstepTest, StandingStillRestartsTheStepCycle) {
  Floor();
  M_FPSController* p = Player();
  Frames(5);
  Stick(0, 1);
  Frames(10);
  EXPECT_GT(p->currentStepCycleLenght, 0.0f);
  Stick(0, 0);
  Frames(1);
  // One frame without input is enough to put the cycle back to exactly zero, so distance from an
  // earlier walk does not bring the next footstep forward.
  EXPECT_EQ(p->currentStepCycleLenght, 0.0f);
}

}  // namespace
}  // namespace hwtest
