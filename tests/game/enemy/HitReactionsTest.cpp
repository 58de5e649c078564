// The neighbour hit by thrown items and darts: which hit makes which state for how long, the
// way he falls, and hits while he is down, chasing or asleep.
#include <string>

#include "ChaseFixture.h"
#include "engine/animation/AnimationTable.h"
#include "engine/animation/Figures.h"

namespace hwtest {
namespace {

using S = EnemyState;

class HitTest : public ChaseTest {
 protected:
  void SetUp() override {
    ChaseTest::SetUp();
    // The game's postures, so the pulses are seen latched as his poses.
    kept_ = hw::AnimationTable::Current();
    std::string error;
    auto table = hw::AnimationTable::Load(std::string(HW_SOURCE_DATA_DIR) + "/animation/postures.anim", error);
    ASSERT_TRUE(table) << error;
    hw::AnimationTable::Install(table);
    // The neighbour faces +Z, the player 8 m in front of him.
    Yard();
    // A figure for his animator to pose.
    hw::GameObject::Create("Look0", enemy->transform)->AddComponent<hw::Figure>();
    Seconds(0.5f);
    ASSERT_EQ(enemy->state, S::Wait);
  }
  void TearDown() override {
    hw::AnimationTable::Install(kept_);
    ChaseTest::TearDown();
  }
  // Runs until his state is no longer `s` (at most `limit` seconds); the seconds it took.
  float SecondsWhile(S s, float limit) {
    float t = 0.0f;
    while (enemy->state == s && t < limit) {
      world.Step(kFrame);
      t += kFrame;
    }
    return t;
  }
  std::shared_ptr<const hw::AnimationTable> kept_;
};

enum class Entry { Head, Body, StickyHead, StickyBody, Tranquilizer };

void Hit(AI_Enemy_Controller* e, Entry entry, const glm::vec3& v) {
  switch (entry) {
    case Entry::Head: e->HeadAttackReactions(v); break;
    case Entry::Body: e->BodyAttackReactions(v); break;
    case Entry::StickyHead: e->StickyDartAttackHeadReactions(v); break;
    case Entry::StickyBody: e->StickyDartAttackBodyReactions(v); break;
    case Entry::Tranquilizer: e->TranquilizerAttack(); break;
  }
}

TEST_F(HitTest, MomentumDecidesTheStateAndHowLongItLasts) {
  struct Case {
    const char* what;
    Entry entry;
    float momentum;  // along his back (+Z): he falls forwards
    S state;
    float dizzyTime;  // checked when the state is Dizzy or Paralized
  } cases[] = {
      {"a weak head hit", Entry::Head, 0.99f, S::Wait, 0},
      {"a head hit just short of a knock-down", Entry::Head, 4.9f, S::Dizzy, 34.3f},
      {"a head hit that knocks him down", Entry::Head, 5.0f, S::Paralized, 35.0f},
      {"a head hit past the longest time", Entry::Head, 18.0f, S::Paralized, 120.0f},
      {"a weak body hit", Entry::Body, 0.5f, S::Wait, 0},
      {"a body hit just short of a knock-down", Entry::Body, 7.9f, S::Dizzy, 7.9f},
      {"a body hit that knocks him down", Entry::Body, 8.0f, S::Paralized, 8.0f},
      {"a body hit past the longest time", Entry::Body, 45.0f, S::Paralized, 30.0f},
      {"a sticky dart barely moving in the head", Entry::StickyHead, 0.1f, S::Dizzy, 45.0f},
      {"a sticky dart in the head", Entry::StickyHead, 20.0f, S::Dizzy, 60.0f},
      {"a fast sticky dart in the head", Entry::StickyHead, 50.0f, S::Dizzy, 90.0f},
      {"a weak sticky dart in the body", Entry::StickyBody, 0.5f, S::Wait, 0},
      {"a sticky dart in the body", Entry::StickyBody, 1.5f, S::RunToPoint, 0},
      {"a tranquilizer dart", Entry::Tranquilizer, 0.0f, S::Tranquilized, 0},
  };
  for (const Case& c : cases) {
    enemy->StopCurrentRunNextCor(S::Wait, glm::vec3(0.0f), true);
    enemy->dizzyTime = -1.0f;
    Frames(2);
    ASSERT_EQ(enemy->state, S::Wait) << c.what;
    Hit(enemy, c.entry, {0, 0, c.momentum});
    Frames(1);
    EXPECT_EQ(enemy->state, c.state) << c.what;
    if (c.state == S::Dizzy || c.state == S::Paralized) {
      EXPECT_NEAR(enemy->dizzyTime, c.dizzyTime, 1e-3f) << c.what;
    }
    if (c.state == S::Wait) {
      EXPECT_EQ(enemy->dizzyTime, -1.0f) << c.what << ": ignored, nothing computed";
    }
    // Leave him standing for the next case (a recovery ends only from its own task).
    enemy->state = S::None;
  }
}

TEST_F(HitTest, ARecoveryHoldsThePoseForItsTimeThenStandsUpAndWaits) {
  struct Case {
    const char* what;
    Entry entry;
    float momentum;
    S state;
    const char* posture;
    float down;  // seconds from the hit to the stand-up pulse (the brake takes up to 1 s)
    float after; // the wait after it
  } cases[] = {
      {"dizzy", Entry::Head, 4.9f, S::Dizzy, "Dizzy", 34.3f, 5.0f},
      {"knocked down", Entry::Head, 5.0f, S::Paralized, "FallenForward", 35.0f, 10.0f},
      {"tranquilized", Entry::Tranquilizer, 0.0f, S::Tranquilized, "Tranquilized", 120.0f, 10.0f},
  };
  for (const Case& c : cases) {
    enemy->state = S::None;
    enemy->StopCurrentRunNextCor(S::Wait, glm::vec3(0.0f), true);
    Seconds(1.0f);
    // He stands still throughout: the watchdog's long limit could end a recovery early, which
    // the town's plays allow for; here it is kept out of the way.
    enemy->extraReset = -1e6f;
    const double hitAt = hw::Time::time;
    Hit(enemy, c.entry, {0, 0, c.momentum});
    Seconds(2.0f);
    EXPECT_EQ(enemy->animator->PostureName(), c.posture) << c.what << ": the one-frame pulse is latched";
    EXPECT_FALSE(enemy->animator->GetBool(c.posture == std::string("FallenForward") ? "FallForward" : c.posture))
        << c.what << ": a pulse, not a held bool";
    EXPECT_LT(glm::length(enemy->transform->Position() - glm::vec3(0, 0, 0)), 0.5f) << c.what << ": he stays put";
    const float took = 2.0f + SecondsWhile(c.state, 200.0f);
    EXPECT_EQ(enemy->state, S::Wait) << c.what;
    const float expected = c.down + c.after;
    // Tranquilized counts from the hit; the others from the end of the brake (at most 1 s).
    EXPECT_GE(took, expected - 0.1f) << c.what;
    EXPECT_LE(took, expected + 1.1f) << c.what;
    EXPECT_NEAR(float(hw::Time::time - hitAt), took, 0.05f);
    Seconds(1.0f);
    EXPECT_EQ(enemy->animator->PostureName(), "Standing") << c.what;
  }
}

TEST_F(HitTest, FromHisBackHeFallsForwardsFromTheFrontBackwards) {
  struct Case {
    glm::vec3 momentum;  // he faces +Z
    AI_Direction fall;
  } cases[] = {{{0, 0, 6}, AI_Direction::Forward},     {{0, 0, -6}, AI_Direction::Back},
               {{6, 0, 0.1f}, AI_Direction::Forward},  {{6, 0, -0.1f}, AI_Direction::Back},
               {{0, -9, 1}, AI_Direction::Forward},    {{-2, 5, -3}, AI_Direction::Back}};
  for (const auto& c : cases)
    EXPECT_EQ(AI_Enemy_Controller::FallDirectionFor(c.momentum, {0, 0, 1}), c.fall) << c.momentum.x << " " << c.momentum.z;
  // Turned round, the same throw comes from the other side.
  EXPECT_EQ(AI_Enemy_Controller::FallDirectionFor({0, 0, 6}, {0, 0, -1}), AI_Direction::Back);

  // Through the knock-down: a throw from the front lays him on his back.
  enemy->HeadAttackReactions({0, 0, -6});
  EXPECT_EQ(enemy->fallDirection, AI_Direction::Back);
  Seconds(2.0f);
  EXPECT_EQ(enemy->state, S::Paralized);
  EXPECT_EQ(enemy->animator->PostureName(), "FallenBack");
}

TEST_F(HitTest, ASecondHitDuringARecoveryChangesNothingAndProlongsNothing) {
  enemy->HeadAttackReactions({0, 0, 4.9f});
  Seconds(10.0f);
  const double until = enemy->recoverUntil;
  ASSERT_GT(until, 0.0);
  // Harder hits of every kind while he is dizzy.
  enemy->HeadAttackReactions({0, 0, 15});
  enemy->BodyAttackReactions({0, 0, 20});
  enemy->StickyDartAttackHeadReactions({0, 0, 30});
  enemy->StickyDartAttackBodyReactions({0, 0, 30});
  enemy->TranquilizerAttack();
  Frames(2);
  EXPECT_EQ(enemy->state, S::Dizzy);
  EXPECT_NEAR(enemy->dizzyTime, 34.3f, 1e-3f);
  EXPECT_EQ(enemy->recoverUntil, until);
  // The catch ignores them too.
  enemy->state = S::CatchUP;
  enemy->TranquilizerAttack();
  EXPECT_EQ(enemy->state, S::CatchUP);
  enemy->state = S::Dizzy;
}

TEST_F(HitTest, AHitEndsAChaseAndGivesBackHisPace) {
  int stops = 0;
  struct Counter {
    int* n;
    void Stop() { ++*n; }
  } counter{&stops};
  AI_Enemy_Controller::stopPursuit.Subscribe(&counter, &Counter::Stop);
  StartChase();
  Seconds(0.5f);
  ASSERT_EQ(enemy->state, S::Pursuit);
  ASSERT_GT(enemy->character()->moveSpeedMultiplier, 1.0f);
  enemy->BodyAttackReactions({0, 0, -3});
  Frames(2);
  EXPECT_EQ(enemy->state, S::Dizzy);
  EXPECT_EQ(enemy->character()->moveSpeedMultiplier, 1.0f);
  EXPECT_EQ(stops, 1);
  // Seen again while dizzy: no new chase.
  See(true);
  enemy->PlayerDetected();
  Seconds(1.0f);
  EXPECT_EQ(enemy->state, S::Dizzy);
  AI_Enemy_Controller::stopPursuit.UnsubscribeAll(&counter);
}

TEST_F(HitTest, AsleepAHitGetsHimUpAndOnlyARunOrWalkFollows) {
  struct Case {
    const char* what;
    Entry entry;
    float momentum;
    S after;  // once he has stood up
  } cases[] = {{"a knock-down blow", Entry::Head, 10.0f, S::Wait},
               {"a tranquilizer dart", Entry::Tranquilizer, 0.0f, S::Wait},
               {"a sticky dart in the body", Entry::StickyBody, 2.0f, S::RunToPoint}};
  for (const Case& c : cases) {
    enemy->state = S::None;
    enemy->StopCurrentRunNextCor(S::Wait, glm::vec3(0.0f), true);
    Frames(2);
    enemy->state = S::Sleep;
    Hit(enemy, c.entry, {0, 0, c.momentum});
    Frames(1);
    EXPECT_EQ(enemy->state, S::Sleep) << c.what << ": first he gets up";
    EXPECT_TRUE(enemy->standProcess) << c.what;
    SecondsWhile(S::Sleep, 10.0f);
    Frames(2);
    EXPECT_EQ(enemy->state, c.after) << c.what;
  }
}

}  // namespace
}  // namespace hwtest
