// The pose each parameter produces, measured on the bones of a built figure standing at the
// origin and facing +Z: heights, directions of limbs, what moves and what is latched.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "AnimTestUtil.h"

namespace {

using animtest::AnimWorld;
using animtest::Pos;
using hw::Animator;
using hw::HumanBone;
using H = hw::HumanBone;

// Unit direction from one bone to another in world space. Its components read as cosines: a y
// below -0.95 means within about 18 degrees of straight down.
glm::vec3 Dir(const Animator* a, H from, H to) { return glm::normalize(Pos(a, to) - Pos(a, from)); }

// Every bone's world position, for comparing whole poses.
std::vector<glm::vec3> Snapshot(const Animator* a) {
  // Takes each bone in enum order, so two snapshots of the same rig can be compared index by
  // index.
  std::vector<glm::vec3> out;
  for (int i = 0; i < int(H::Count); ++i) out.push_back(a->Bone(i)->Position());
  return out;
}
// The distance covered by the bone that moved furthest. It runs over the length of x, so y must be
// at least as long; both come from Snapshot here.
float MaxDistance(const std::vector<glm::vec3>& x, const std::vector<glm::vec3>& y) {
  float m = 0.0f;
  for (size_t i = 0; i < x.size(); ++i) m = std::max(m, glm::distance(x[i], y[i]));
  return m;
}

// One figure in its idle stance, already posed by a first frame. Expected heights in these tests
// are written for a figure 1.8 tall and multiplied by k, so the hips at 0.92 are expected at about
// 0.946 for this one of 1.85.
class HumanPose : public AnimWorld {
 protected:
  void SetUp() override {
    AnimWorld::SetUp();
    a = Character(hw::HumanoidLook::Preset("Neighbour"));
    k = 1.85f / 1.8f;
    Frames(1);
  }
  // A one-frame pulse, the way the enemy's tasks set their bools.
  void Pulse(const char* name) {
    // The bool is true for exactly one evaluation. It is cleared after the frame, so the animator
    // first sees it false on the next one.
    a->SetBool(name, true);
    Frames(1);
    a->SetBool(name, false);
  }
  Animator* a = nullptr;
  float k = 1.0f;
};

// After a second of idling the joints must still be near their rest heights; the 0.02 leaves room
// for the idle motion.
TEST_F(HumanPose, StandingIdleKeepsTheRestProportions) {
  Seconds(1.0);
  EXPECT_EQ(a->PostureName(), "Standing");
  EXPECT_NEAR(Pos(a, H::Hips).y, 0.92f * k, 0.02f);
  EXPECT_NEAR(Pos(a, H::LeftFoot).y, 0.05f * k, 0.02f);
  EXPECT_NEAR(Pos(a, H::RightFoot).y, 0.05f * k, 0.02f);
  EXPECT_GT(Pos(a, H::Head).y, 1.5f * k);
  EXPECT_LT(Dir(a, H::LeftUpperArm, H::LeftHand).y, -0.95f);  // arms hang
}

// Postures entered by a parameter, with what the body must look like once settled.
struct PostureCase {
  // Becomes part of the test's name, so it must be unique within the list and made of letters,
  // digits or underscores.
  const char* name;
  std::function<void(Animator&)> set;  // held parameters
  // Null when the case holds its parameters through set instead; the test skips whichever of the
  // two is empty.
  const char* pulse;                   // or a one-frame pulse
  const char* posture;
  // Receives the figure's scale for heights that follow its size; cases that check fixed limits or
  // directions ignore it.
  std::function<void(const Animator*, float k)> check;
};

// Takes the figure and its helpers from HumanPose and the case from the parameter interface, so
// each case gets a fresh world.
class Postures : public HumanPose, public ::testing::WithParamInterface<PostureCase> {};

TEST_P(Postures, SettleIntoTheirPose) {
  const PostureCase& c = GetParam();
  if (c.set) c.set(*a);
  if (c.pulse) Pulse(c.pulse);
  // Long enough for the blend to finish, which the full weight below confirms before the body is
  // measured.
  Seconds(2.5);
  EXPECT_EQ(a->PostureName(), c.posture);
  EXPECT_FLOAT_EQ(a->PostureWeight(c.posture), 1.0f);
  c.check(a, k);
}

// Held postures use set and latched ones use pulse. In the pulsed cases the bool has long been
// cleared when the pose is checked, so the posture has to persist by itself. Crouch expects the
// name Standing because it lowers the stance without changing posture.
INSTANTIATE_TEST_SUITE_P(
    Humanoid, Postures,
    ::testing::Values(
        PostureCase{"Crouch", [](Animator& x) { x.SetBool("Crouch", true); }, nullptr, "Standing",
                    [](const Animator* x, float k) {
                      // With k near 1.028 the hips must come down from about 0.946 to below 0.696.
                      EXPECT_LT(Pos(x, H::Hips).y, 0.92f * k - 0.25f);
                      // Feet stay on the ground; knees come forward.
                      EXPECT_NEAR(Pos(x, H::LeftFoot).y, 0.05f * k, 0.02f);
                      EXPECT_GT(Pos(x, H::LeftLowerLeg).z, Pos(x, H::LeftFoot).z + 0.1f);
                    }},
        PostureCase{"SitDown", nullptr, "SitDown", "Sitting",
                    [](const Animator* x, float k) {
                      EXPECT_NEAR(Pos(x, H::Hips).y, 0.51f * k, 0.04f);
                      glm::vec3 thigh = Dir(x, H::LeftUpperLeg, H::LeftLowerLeg);
                      // Direction along Z for a unit vector, so 0.95 keeps the thigh within about
                      // 18 degrees of level and pointing forward.
                      EXPECT_GT(thigh.z, 0.95f);  // thighs forward, level
                      glm::vec3 shin = Dir(x, H::RightLowerLeg, H::RightFoot);
                      EXPECT_LT(shin.y, -0.95f);  // shins down
                      EXPECT_NEAR(Pos(x, H::RightFoot).y, 0.05f * k, 0.04f);
                    }},
        PostureCase{"Sitting", nullptr, "Sitting", "Sitting",
                    [](const Animator* x, float k) { EXPECT_NEAR(Pos(x, H::Hips).y, 0.51f * k, 0.04f); }},
        PostureCase{"Lying", [](Animator& x) { x.SetBool("Lying", true); }, nullptr, "Lying",
                    [](const Animator* x, float) {
                      // Hips to head gives the line of the body: a small y means it is level and a
                      // negative z means the head is behind the hips.
                      glm::vec3 body = Dir(x, H::Hips, H::Head);
                      EXPECT_LT(std::abs(body.y), 0.3f);  // level
                      EXPECT_LT(body.z, -0.9f);           // head towards the back, as from sitting
                      EXPECT_GT(Pos(x, H::Chest).y, 0.4f);  // on a bed, not the floor
                    }},
        PostureCase{"Dizzy", nullptr, "Dizzy", "Dizzy",
                    [](const Animator* x, float k) { EXPECT_GT(Pos(x, H::Hips).y, 0.8f * k); }},
        PostureCase{"FallForward", nullptr, "FallForward", "FallenForward",
                    [](const Animator* x, float) {
                      EXPECT_LT(Pos(x, H::Head).y, 0.45f);
                      // The head must be well ahead of the hips, which tells this fall from the
                      // backward one, where the sign is reversed.
                      EXPECT_GT(Pos(x, H::Head).z, Pos(x, H::Hips).z + 0.4f);
                      EXPECT_LT(std::abs(Pos(x, H::LeftFoot).z), 0.3f);  // fell over the feet
                    }},
        PostureCase{"FallBack", nullptr, "FallBack", "FallenBack",
                    [](const Animator* x, float) {
                      EXPECT_LT(Pos(x, H::Head).y, 0.45f);
                      EXPECT_LT(Pos(x, H::Head).z, Pos(x, H::Hips).z - 0.4f);
                    }},
        PostureCase{"Tranquilized", nullptr, "Tranquilized", "Tranquilized",
                    [](const Animator* x, float) {
                      // Checks just that head and chest are low, so the direction in which the
                      // body slumps is left open to the pose.
                      EXPECT_LT(Pos(x, H::Head).y, 0.5f);
                      EXPECT_LT(Pos(x, H::Chest).y, 0.5f);
                    }},
        PostureCase{"CatchUp", [](Animator& x) { x.SetBool("CatchUp", true); }, nullptr, "Laughing",
                    [](const Animator* x, float) {
                      EXPECT_GT(Pos(x, H::Chest).z, Pos(x, H::Hips).z + 0.03f);  // doubled over
                      // Hands on the belly, in front of the body.
                      EXPECT_GT(Pos(x, H::LeftHand).z, Pos(x, H::Hips).z + 0.1f);
                    }},
        PostureCase{"Climbing", [](Animator& x) { x.SetBool("Climbing", true); }, nullptr, "Climbing",
                    [](const Animator* x, float) {
                      EXPECT_GT(Pos(x, H::LeftHand).y, Pos(x, H::Head).y);
                      EXPECT_GT(Pos(x, H::RightHand).y, Pos(x, H::Head).y);
                    }}),
    [](const ::testing::TestParamInfo<PostureCase>& i) { return std::string(i.param.name); });

// The enemy's bools are one-frame pulses: the pose must hold until "StandUp".
struct LatchCase {
  // Name of the bool to pulse; it also names the test, so it must not repeat in the list.
  const char* pulse;
  const char* posture;
};
class Latched : public HumanPose, public ::testing::WithParamInterface<LatchCase> {};

// Ten seconds is far longer than the one-frame pulse, so a posture that merely followed its bool
// would be over by then.
TEST_P(Latched, HoldsUntilStandUpThenStandsAgain) {
  Pulse(GetParam().pulse);
  Seconds(10.0);
  EXPECT_EQ(a->PostureName(), GetParam().posture);
  // Kept loose at about 0.925 because the list includes Dizzy, where the figure stays on its feet
  // and its hips sink little below the standing 0.946.
  EXPECT_LT(Pos(a, H::Hips).y, 0.9f * k);
  Pulse("StandUp");
  Seconds(2.0);
  EXPECT_EQ(a->PostureName(), "Standing");
  EXPECT_NEAR(Pos(a, H::Hips).y, 0.92f * k, 0.02f);
  // The head must be back above the origin, which rules out a leftover lean that the hip height
  // alone would not show.
  EXPECT_NEAR(Pos(a, H::Head).z, 0.0f, 0.1f);
}

// Lists postures entered by a pulse. Those that last while a bool is set, such as lying, laughing
// and climbing, do not belong here since they end without StandUp.
INSTANTIATE_TEST_SUITE_P(Humanoid, Latched,
                         ::testing::Values(LatchCase{"SitDown", "Sitting"},
                                           LatchCase{"Dizzy", "Dizzy"},
                                           LatchCase{"FallForward", "FallenForward"},
                                           LatchCase{"FallBack", "FallenBack"},
                                           LatchCase{"Tranquilized", "Tranquilized"}),
                         [](const ::testing::TestParamInfo<LatchCase>& i) { return std::string(i.param.pulse); });

TEST_F(HumanPose, SleepingSequenceSitsLiesSitsUpAndStands) {
  // Sit down, lie while "Lying" holds, sit up when it clears ("Up"), stand on "StandUp".
  Pulse("SitDown");
  Seconds(1.0);
  a->SetBool("Lying", true);
  Seconds(2.0);
  EXPECT_EQ(a->PostureName(), "Lying");
  // No frame runs between this and the pulse, so the animator sees Lying cleared and Up set in the
  // same evaluation. It must return to Sitting and not go straight to Standing.
  a->SetBool("Lying", false);
  Pulse("Up");
  Seconds(2.0);
  EXPECT_EQ(a->PostureName(), "Sitting");
  Pulse("StandUp");
  Seconds(2.0);
  EXPECT_EQ(a->PostureName(), "Standing");
}

// GetOutFromCar has to release the latched seat just as StandUp does, without StandUp being sent.
TEST_F(HumanPose, GettingOutOfTheCarEndsSitting) {
  Pulse("Sitting");
  Seconds(1.0);
  Pulse("GetOutFromCar");
  Seconds(1.0);
  EXPECT_EQ(a->PostureName(), "Standing");
}

TEST_F(HumanPose, LaughingLastsWhileCatchUpIsSetAndShakes) {
  a->SetBool("CatchUp", true);
  Seconds(1.0);
  // Start beyond any real height so that the first sample replaces both. Sampling begins after a
  // second, so the drop into the pose is not counted as shaking.
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    lo = std::min(lo, Pos(a, H::Head).y);
    hi = std::max(hi, Pos(a, H::Head).y);
  }
  EXPECT_GT(hi - lo, 0.02f);
  a->SetBool("CatchUp", false);
  Seconds(1.0);
  EXPECT_EQ(a->PostureName(), "Standing");
}

TEST_F(HumanPose, DizzinessSwaysTheHead) {
  Pulse("Dizzy");
  Seconds(1.0);
  glm::vec3 first = Pos(a, H::Head);
  // Largest distance from one reference position over two seconds, so it does not matter where in
  // the sway the reference was taken.
  float furthest = 0.0f;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    furthest = std::max(furthest, glm::distance(first, Pos(a, H::Head)));
  }
  EXPECT_GT(furthest, 0.05f);
}

// ---- walking and running ----------------------------------------------------------------------

struct Gait {
  float stride = 0.0f;       // largest distance between the feet along z
  int crossings = 0;         // the feet passing each other
  float lowestFoot = 1e9f;   // over the cycle, the lower ankle's height range
  float highestLowFoot = -1e9f;
};

// Steps the world frame by frame and gathers the gait from foot positions alone. The stepping
// function comes as a member pointer, which carries no default arguments, so the frame time is
// passed explicitly.
Gait Measure(AnimWorld& w, const Animator* a, double seconds, void (AnimWorld::*frames)(int, double)) {
  Gait g;
  float last = 0.0f;
  // Four seconds give 240 samples.
  const int n = int(seconds * 60.0);
  for (int i = 0; i < n; ++i) {
    (w.*frames)(1, animtest::kFrame);
    const float dz = Pos(a, H::LeftFoot).z - Pos(a, H::RightFoot).z;
    g.stride = std::max(g.stride, std::abs(dz));
    // A change of sign means that the feet passed each other: 0.1 followed by -0.05 counts once.
    // The first sample is skipped because there is no earlier one to compare it with.
    if (i > 0 && (dz > 0) != (last > 0)) ++g.crossings;
    last = dz;
    // Follows the lower ankle, whichever foot that is. If even its highest value stays near the
    // ground, one foot was down throughout.
    const float low = std::min(Pos(a, H::LeftFoot).y, Pos(a, H::RightFoot).y);
    g.lowestFoot = std::min(g.lowestFoot, low);
    g.highestLowFoot = std::max(g.highestLowFoot, low);
  }
  return g;
}

class Walking : public HumanPose {
 protected:
  // Lets the gait settle for a second before measuring, so the ramp up from the previous speed
  // does not affect the stride. The parameter stays set afterwards, which matters when a test
  // calls this twice.
  Gait Run(const char* param, float value) {
    a->SetFloat(param, value);
    Seconds(1.0);
    return Measure(*this, a, 4.0, &Walking::Frames);
  }
};

// The feet pass once per step, so more crossings in the same four seconds mean a quicker cadence.
TEST_F(Walking, StrideAndCadenceGrowWithSpeed) {
  Gait walk = Run("Speed", 0.45f);
  Gait run = Run("Speed", 1.0f);
  EXPECT_GT(walk.stride, 0.2f);
  EXPECT_GT(run.stride, walk.stride * 1.5f);
  EXPECT_GT(run.crossings, walk.crossings);
  EXPECT_GE(walk.crossings, 6);  // about two steps a second
}

TEST_F(Walking, ForwardDrivesTheSameCycleAsSpeed) {
  Gait bySpeed = Run("Speed", 0.7f);
  // Cleared first so that the second measurement is driven by Forward alone.
  a->SetFloat("Speed", 0.0f);
  Gait byForward = Run("Forward", 0.7f);
  EXPECT_NEAR(byForward.stride, bySpeed.stride, 0.02f);
  // The two runs begin at different points of the cycle, so one crossing more or less may fall
  // inside the window.
  EXPECT_NEAR(byForward.crossings, bySpeed.crossings, 1);
}

// The ankle rests at about 0.051, and the lower one may not rise beyond roughly 0.081 at any
// sample.
TEST_F(Walking, OneFootIsAlwaysOnTheGround) {
  Gait g = Run("Speed", 0.45f);
  EXPECT_NEAR(g.lowestFoot, 0.05f * k, 0.03f);
  EXPECT_LT(g.highestLowFoot, 0.05f * k + 0.03f);
}

TEST_F(Walking, StandingStillTheFeetStayTogether) {
  Gait g = Run("Speed", 0.0f);
  EXPECT_LT(g.stride, 0.01f);
  EXPECT_EQ(g.crossings, 0);
}

TEST_F(Walking, TurnLooksAndLeansIntoTheTurnAndStepsOnTheSpot) {
  for (float turn : {1.0f, -1.0f}) {
    a->SetFloat("Turn", turn);
    Seconds(1.0);
    const glm::vec3 face = a->Bone(H::Head)->Forward();
    // Multiplying by the turn folds left and right into one check: for -1 the head must face
    // negative X. The limit of 0.2 asks for at least about 11 degrees.
    EXPECT_GT(face.x * turn, 0.2f) << turn;
    const float before = a->LocomotionPhase();
    Frames(10);
    EXPECT_NE(a->LocomotionPhase(), before) << "turning on the spot steps";
  }
}

// One frame after full speed is set the feet may be at most 0.1 apart, while the settled run has a
// stride above 0.3. The stride has to grow in and not appear at once.
TEST_F(Walking, ASuddenFullStickDoesNotJumpTheStride) {
  a->SetFloat("Speed", 1.0f);
  Frames(1);
  EXPECT_LT(std::abs(Pos(a, H::LeftFoot).z - Pos(a, H::RightFoot).z), 0.1f);
}

// ---- no pops, time scale, enable, rebind -----------------------------------------------------

struct BlendCase {
  const char* name;
  // Triggers are used here instead of Pulse because Pulse runs a frame of its own, and the first
  // step of the blend would then go unmeasured.
  std::function<void(Animator&)> enter;
};
class Blends : public HumanPose, public ::testing::WithParamInterface<BlendCase> {};

// Measures the largest bone movement in each of 150 frames and compares it with the distance from
// start to end. A change that covers 0.8 in total may move at most 0.08 in one frame.
TEST_P(Blends, NoFrameJumpsMoreThanATenthOfTheWay) {
  Seconds(0.5);
  GetParam().enter(*a);
  std::vector<float> steps;
  auto prev = Snapshot(a);
  const auto start = prev;
  for (int i = 0; i < 150; ++i) {
    Frames(1);
    auto now = Snapshot(a);
    steps.push_back(MaxDistance(prev, now));
    prev = now;
  }
  const float total = MaxDistance(start, prev);
  // A figure that hardly moved would make the limit below meaningless, so a real change of pose is
  // required first.
  ASSERT_GT(total, 0.2f);
  EXPECT_LT(*std::max_element(steps.begin(), steps.end()), 0.1f * total);
}

INSTANTIATE_TEST_SUITE_P(
    Humanoid, Blends,
    ::testing::Values(BlendCase{"Sit", [](Animator& x) { x.SetTrigger("SitDown"); }},
                      BlendCase{"Lie", [](Animator& x) { x.SetBool("Lying", true); }},
                      BlendCase{"FallForward", [](Animator& x) { x.SetTrigger("FallForward"); }},
                      BlendCase{"FallBack", [](Animator& x) { x.SetTrigger("FallBack"); }},
                      BlendCase{"Tranquilized", [](Animator& x) { x.SetTrigger("Tranquilized"); }},
                      BlendCase{"Crouch", [](Animator& x) { x.SetBool("Crouch", true); }},
                      BlendCase{"Climb", [](Animator& x) { x.SetBool("Climbing", true); }}),
    [](const ::testing::TestParamInfo<BlendCase>& i) { return std::string(i.param.name); });

// The same limit for the way back. The first snapshot is taken while lying, after the trigger is
// set but before a frame has used it.
TEST_F(HumanPose, GettingUpIsBlendedToo) {
  Pulse("FallForward");
  Seconds(2.0);
  a->SetTrigger("StandUp");
  auto prev = Snapshot(a);
  const auto start = prev;
  float worst = 0.0f;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    auto now = Snapshot(a);
    worst = std::max(worst, MaxDistance(prev, now));
    prev = now;
  }
  EXPECT_LT(worst, 0.1f * MaxDistance(start, prev));
}

TEST_F(HumanPose, TimeScaleZeroFreezesThePose) {
  a->SetFloat("Speed", 1.0f);
  Seconds(1.0);
  const auto before = Snapshot(a);
  const float phase = a->LocomotionPhase();
  hw::Time::timeScale = 0.0f;
  Frames(30);
  // Exactly zero and not nearly: with no time passing, neither the gait nor the idle motion may
  // change a bone.
  EXPECT_EQ(MaxDistance(before, Snapshot(a)), 0.0f);
  EXPECT_EQ(a->LocomotionPhase(), phase);
  // Running again shows that the pose was frozen by the time scale and had not simply stopped for
  // good.
  hw::Time::timeScale = 1.0f;
  Frames(5);
  EXPECT_GT(MaxDistance(before, Snapshot(a)), 0.0f);
}

// The same pause as above, but this animator takes unscaled time and so must go on walking.
TEST_F(HumanPose, UnscaledTimeKeepsAnimatingInAPause) {
  a->unscaledTime = true;
  a->SetFloat("Speed", 1.0f);
  Seconds(0.5);
  hw::Time::timeScale = 0.0f;
  const auto before = Snapshot(a);
  Frames(10);
  EXPECT_GT(MaxDistance(before, Snapshot(a)), 0.01f);
}

// Speed stays set throughout, so the bones would move if a disabled animator were still evaluated.
// Enabling it again must bring the motion back.
TEST_F(HumanPose, ADisabledAnimatorLeavesTheBonesAlone) {
  a->SetFloat("Speed", 1.0f);
  Seconds(0.5);
  a->SetEnabled(false);
  const auto before = Snapshot(a);
  Frames(20);
  EXPECT_EQ(MaxDistance(before, Snapshot(a)), 0.0f);
  a->SetEnabled(true);
  Frames(2);
  EXPECT_GT(MaxDistance(before, Snapshot(a)), 0.0f);
}

TEST_F(HumanPose, RebindPutsTheBonesBackAtRestAtOnce) {
  // The fixture has already posed one frame, so this first Rebind is what yields the true rest
  // pose to compare with.
  a->Rebind();
  const auto rest = Snapshot(a);
  Pulse("FallBack");
  Seconds(2.0);
  ASSERT_GT(MaxDistance(rest, Snapshot(a)), 0.5f);
  a->Rebind();
  // No frame runs in between, so Rebind has to write the bones itself and not leave that to the
  // next evaluation.
  EXPECT_LT(MaxDistance(rest, Snapshot(a)), 1e-4f);
  EXPECT_EQ(a->PostureName(), "Standing");
  Frames(1);
  // Standing again at once (standing differs from the rest pose only by a relaxed stance).
  EXPECT_LT(MaxDistance(rest, Snapshot(a)), 0.15f);
  EXPECT_NEAR(Pos(a, H::Hips).y, 0.92f * k, 0.02f);
}

// Both measurements span the same world time with the Speed parameter unchanged, so extra
// crossings come from the multiplier.
TEST_F(HumanPose, TheAnimationSpeedMultiplierQuickensTheCycle) {
  a->SetFloat("Speed", 1.0f);
  Seconds(1.0);
  Gait normal = Measure(*this, a, 4.0, &HumanPose::Frames);
  a->speed = 1.5f;
  Gait fast = Measure(*this, a, 4.0, &HumanPose::Frames);
  EXPECT_GT(fast.crossings, normal.crossings);
}

TEST_F(HumanPose, ClimbingSpeedDrivesTheLadderCycleBothWays) {
  a->SetBool("Climbing", true);
  Seconds(0.5);
  float p0 = a->ClimbPhase();
  Seconds(0.2);
  // The phase must not drift at all while the climbing speed is zero.
  EXPECT_EQ(a->ClimbPhase(), p0);  // no climbing speed: hands hold
  a->SetFloat("ClimbingSpeed", 1.0f);
  Seconds(0.3);
  float p1 = a->ClimbPhase();
  Seconds(0.2);
  EXPECT_GT(a->ClimbPhase(), p1);
  a->SetFloat("ClimbingSpeed", -1.0f);
  // Gives the reversal time to take hold before the reference is read; the phase must then run
  // backwards.
  Seconds(0.3);
  float p2 = a->ClimbPhase();
  Seconds(0.2);
  EXPECT_LT(a->ClimbPhase(), p2);
}

TEST_F(HumanPose, LeavingTheLadderAtTheTopBendsOverTheTop) {
  a->SetBool("Climbing", true);
  Seconds(1.0);
  // Z component of the line from hips to head, the lean of the normal climbing pose; the two exits
  // are compared with it.
  const float upright = Dir(a, H::Hips, H::Head).z;
  a->SetBool("ClimbingToTop", true);
  Seconds(1.0);
  EXPECT_GT(Dir(a, H::Hips, H::Head).z, upright + 0.3f);
  a->SetBool("ClimbingToTop", false);
  // Set right after the other exit is cleared, with no frame between, so the figure goes from one
  // bend to the other without climbing upright in the meantime.
  a->SetBool("ClimbingFromTop", true);
  Seconds(1.0);
  EXPECT_GT(Dir(a, H::Hips, H::Head).z, upright + 0.3f);
  EXPECT_LT(a->Bone(H::Head)->Forward().y, -0.3f);  // looking down the ladder
}

TEST_F(HumanPose, AChildFigureGetsProportionalPoses) {
  Animator* child = Character(hw::HumanoidLook::Preset("Child"), "Kid");
  // The child is 1.25 tall, so its scale is about 0.694 and the seat is expected at 0.51 times
  // that, or 0.354.
  const float ck = 1.25f / 1.8f;
  // Crouch is set together with sitting on purpose: it must not push the hips below the height of
  // the seat.
  child->SetBool("Crouch", true);
  child->SetTrigger("SitDown");
  Seconds(2.0);
  EXPECT_NEAR(Pos(child, H::Hips).y, 0.51f * ck, 0.04f);
  EXPECT_NEAR(Pos(child, H::LeftFoot).y, 0.05f * ck, 0.03f);
}

}  // namespace
