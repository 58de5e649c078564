// The animation table: any vocabulary a game gives drives the animator, and a broken file
// says which file, which line and what is wrong. Also where animation is evaluated.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AnimTestUtil.h"
#include "engine/animation/AnimationTable.h"
#include "engine/scene/Registry.h"

namespace {

using animtest::AnimWorld;
using hw::AnimationTable;
using hw::Animator;
using hw::HumanBone;

// A vocabulary of the test's own: one latched posture, one held, a gesture, a wave.
constexpr const char* kTable = R"(
// comment lines and blank lines are skipped
param float Pace
param bool Bow Rise Cheer Nod
posture Upright enter 0.2
posture Bowing enter 0.2 leave 0.5
posture Cheering enter 0.2
gesture NodOnce Nod 0.5
rig Humanoid
  move Pace
  release Rise
  latch Bow Bowing
  hold Cheer Cheering
pose Humanoid Upright *
  walk 0
  with NodOnce
pose Humanoid NodOnce
  Head 30 0 0
pose Humanoid Bowing
  Spine 60 0 0
pose Humanoid Cheering
  LeftUpperArm -150 0 0  sin 10 0 0 2
)";

// Swaps the process-wide table for kTable while a test runs, so these tests depend on the words
// written above and not on the test data. The figure must be built after the swap, since its
// animator works from the installed table.
class OwnTable : public AnimWorld {
 protected:
  void SetUp() override {
    AnimWorld::SetUp();
    std::string error;
    auto t = AnimationTable::Parse(kTable, "own.anim", error);
    ASSERT_NE(t, nullptr) << error;
    // Taken before Install, which replaces what Current returns; TearDown hands it back so that
    // later tests find the table they expect.
    previous_ = AnimationTable::Current();
    AnimationTable::Install(t);
    a = Character(hw::HumanoidLook{});
    Frames(1);  // bound and posed
  }
  void TearDown() override {
    AnimationTable::Install(previous_);
    AnimWorld::TearDown();
  }
  // Rotation about X in degrees, read from the local rotation so that a bend in a parent bone does
  // not count. A pose line such as "Head 30 0 0" can therefore be compared directly with its first
  // number.
  float Pitch(HumanBone b) const { return glm::degrees(glm::eulerAngles(a->Bone(b)->LocalRotation()).x); }
  std::shared_ptr<const AnimationTable> previous_;
  Animator* a = nullptr;
};

// Walks through the latch, release and hold rules in turn. Each one-second wait is 60 frames, well
// past the 0.2 s enter times, so the pose has settled when it is measured.
TEST_F(OwnTable, ItsPosturesAndPosesDriveTheFigure) {
  EXPECT_EQ(a->PostureName(), "Upright");
  EXPECT_TRUE(a->HasParameter("Pace")) << "the table's parameters are declared on every animator";
  a->SetTrigger("Bow");  // latched: a pulse is enough
  Seconds(1.0);
  EXPECT_EQ(a->PostureName(), "Bowing");
  EXPECT_NEAR(Pitch(HumanBone::Spine), 60.0f, 0.5f) << "the table's pose, on its own";
  a->SetTrigger("Rise");
  Seconds(1.0);
  EXPECT_EQ(a->PostureName(), "Upright");
  a->SetBool("Cheer", true);  // held: only while set
  Seconds(1.0);
  EXPECT_EQ(a->PostureName(), "Cheering");
  a->SetBool("Cheer", false);
  // One frame is far shorter than the 0.2 s blend, so the name must change as soon as the hold
  // ends and not when the blend is over.
  Frames(1);
  EXPECT_EQ(a->PostureName(), "Upright");
}

// Nod stays set for the whole second, which is twice the gesture's 0.5 s. The head must reach
// nearly the 30 degrees of the pose and then come back without the bool being cleared.
TEST_F(OwnTable, AGestureRisesAndFallsOnceOnTheRisingEdge) {
  const float rest = Pitch(HumanBone::Head);
  a->SetBool("Nod", true);
  float peak = 0.0f;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    // Sampled on each frame because the test does not assume when the gesture peaks; measuring
    // against rest removes whatever pitch the head had before.
    peak = std::max(peak, Pitch(HumanBone::Head) - rest);
  }
  EXPECT_GT(peak, 25.0f);
  EXPECT_NEAR(Pitch(HumanBone::Head), rest, 2.0f) << "over after its half second, though Nod stays set";
}

// The fields that the registry offers for Animator follow the installed table, so a parameter can
// be read by name as text.
TEST_F(OwnTable, ScriptedPlayReadsTheTablesParameters) {
  a->SetFloat("Pace", 0.5f);
  const hw::ComponentType* type = hw::Registry::Get().Find("Animator");
  ASSERT_NE(type->FindField("Pace"), nullptr);
  EXPECT_EQ(type->FindField("Pace")->read(a).ToString(), "0.5");
  EXPECT_EQ(type->FindField("Tranquilized"), nullptr) << "another table's parameters are gone";
}

TEST(AnimationTableFile, ErrorsNameTheFileAndTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"param bool A\nposture P\nrig Humanoid\n  latch B P\n", "bad.anim:4: unknown parameter 'B'"},
      {"param float A\nposture P\nrig Humanoid\n  hold A P\n", "bad.anim:4: parameter 'A' is not a bool"},
      {"posture P\nposture P\n", "bad.anim:2: 'P' is declared twice"},
      {"posture P\npose Humanoid P\n  Tail 1 2 3\n", "bad.anim:3: no bone 'Tail'"},
      {"posture P\npose Humanoid Q\n", "bad.anim:2: unknown posture or gesture 'Q'"},
      {"posture P\npose Humanoid P\n  Head 1 2\n", "bad.anim:3: expected three numbers"},
      {"posture P\npose Humanoid P\n  Head 1 2 3 sin 1 0 0\n", "bad.anim:3: a wave needs its frequency"},
      {"posture P enter\n", "bad.anim:1: 'enter' needs a number"},
      {"\n\nwobble 3\n", "bad.anim:3: expected param, posture, gesture, rig or pose"},
      {"param bool A\n", "bad.anim: no posture declared"},
      {"posture P\nrig Octopus\n", "bad.anim:2: unknown rig 'Octopus'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(AnimationTable::Parse(c.text, "bad.anim", error), nullptr);
    // Compares the start of the message, so the parser may add more detail after the expected
    // words.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST(AnimationTableFile, AMissingOrBrokenSourceLeavesFiguresStandingOnTheirBaseMotion) {
  const auto previous = AnimationTable::Current();
  const auto dir = std::filesystem::temp_directory_path() / "hw-anim-table-test";
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "broken.anim") << "posture\n"; }
  // The stream above was a temporary, closed at the end of its statement, so the text is on disk
  // before the table is read. A posture without a name makes it fail to parse.
  AnimationTable::SetSource((dir / "broken.anim").string());
  const auto& t = AnimationTable::Current();
  ASSERT_EQ(t->postures.size(), 1u);
  // The table used in place of the broken one has a single posture, index 0, and it needs a pose
  // for each of the three rigs.
  for (hw::RigKind r : {hw::RigKind::Humanoid, hw::RigKind::Quadruped, hw::RigKind::Arms})
    EXPECT_GE(t->PoseOf(0, r), 0);
  AnimationTable::Install(previous);
  std::filesystem::remove_all(dir);
}

// ---- the evaluation point ---------------------------------------------------------------------

// Sets a trigger in its late update; made after the animator, so it comes later in the frame's
// list of scripts.
class LateSetter : public hw::Component {
 public:
  // Must be set before the first frame, because the late update uses it without a check.
  Animator* target = nullptr;
  void OnLateUpdate() override { target->SetTrigger("StandUp"); }
};

TEST_F(AnimWorld, AnimationEvaluatesAfterEveryLateUpdate) {
  Animator* a = Character(hw::HumanoidLook{});
  auto* setter = hw::GameObject::Create("Setter")->AddComponent<LateSetter>();
  setter->target = a;
  Frames(1);
  // A trigger lasts one evaluation: had the animator run before the script, it would still
  // be set now.
  EXPECT_FALSE(a->GetBool("StandUp"));
}

}  // namespace
