// The neighbour's hearing: which noises reach him, how strongly, and what he does.
#include "PerceptionFixture.h"

namespace hwtest {
namespace {

using S = EnemyState;

// A yard of 60 x 60 m with the neighbour in the middle, waiting, facing +Z, and the player
// off to one side. The hearing curve is the identity, so at 10 m of walk the strength is
// 0.9 x the noise level.
class HearingTest : public PerceptionTest {
 protected:
  // The boxes go in before the bake, so the walkable mesh already leaves room for them when the
  // player and the neighbour are created on it. With no boxes the yard is open and a walk is the
  // straight line.
  void Build(const std::vector<std::pair<glm::vec3, glm::vec3>>& boxes = {}) {
    Floor();
    for (auto& [at, size] : boxes) BoxStandingAt("Block", at, size);
    Bake();
    player = Player({-20, 0.05f, -20});
    enemy = Enemy({0, 0, 0});
    PastFrame(31);  // the first 30 frames are deaf; he is waiting by now
    ASSERT_EQ(enemy->state, S::Wait);
  }
  // A noise whose strength at 10 m of walk is h.
  static NoiseInfo At10m(glm::vec3 where, float h) { return NoiseInfo(where, h / 0.9f); }

  M_FPSController* player = nullptr;
  AI_Enemy_Controller* enemy = nullptr;
};

TEST_F(HearingTest, StrengthFollowsTheWalkNotTheStraightLine) {
  // A wall across the way: the walk round it is longer than the 10 m straight line.
  Build({{{0, 0, 5}, {12, 3, 0.4f}}});
  // The wall reaches from x -6 to 6 at z 5, so the way round is at least 2 x sqrt(6² + 5²), about
  // 15.6 m. Strength falls from 0.9 at 10 m to 0.88 at 12 m, which puts this walk near 0.84; the
  // straight line would give 0.9 and fail the upper bound.
  const NoiseInfo noise({0, 0, 10}, 1.0f);
  const float h = enemy->HearingNoise(noise);
  EXPECT_LT(h, 0.88f) << "the walk round the wall is longer than 12 m";
  EXPECT_GT(h, 0.75f);
  // Beyond the hearing distance the curve is read at 0.
  enemy->noiseByDistance = hw::Curve::Linear(0, 0.25f, 1, 1.25f);
  // The noise at 10 m now lies past the limit. The curve starts at 0.25 instead of 0, so reading
  // it at 0 can be told apart from returning no strength: 0.25 x level 1.0 = 0.25.
  enemy->maxHearingDistance = 8.0f;
  EXPECT_FLOAT_EQ(enemy->HearingNoise(noise), 0.25f);
}

struct ZoneCase {
  const char* what;
  bool day;
  // Picks where the noise is made. The neighbour stands at the origin in every row, so the noise's
  // place is what varies, not his.
  bool inZone;
  bool heard;
};

class ZoneTest : public HearingTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(ZoneTest, DayHearsOnlyInsideTheDangerZoneNightEverywhere) {
  const ZoneCase& c = GetParam();
  Build();
  DangerZone({0, 0, 10}, {6, 4, 6});
  Frames(1);
  TimeNWeatherController::day = c.day;
  // Both places are 10 m from him, so the strength is 0.9 either way and only the zone and the
  // time of day can change the outcome.
  const glm::vec3 where = c.inZone ? glm::vec3(0, 0, 10) : glm::vec3(-10, 0, 0);
  enemy->NoiseReaction(NoiseInfo(where, 1.0f));
  if (c.heard) {
    EXPECT_EQ(enemy->state, S::RunToPoint) << c.what;
    EXPECT_EQ(enemy->walkDestination, where) << c.what;
  } else {
    EXPECT_EQ(enemy->state, S::Wait) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Zone, ZoneTest,
                         ::testing::Values(ZoneCase{"day, in the zone", true, true, true},
                                           ZoneCase{"day, outside", true, false, false},
                                           ZoneCase{"night, in the zone", false, true, true},
                                           ZoneCase{"night, outside", false, false, true}));

TEST_F(HearingTest, UnreachableNoiseIsLookedForAtThePlayersLastPointOnTheMesh) {
  // A 3 m block: its top cannot be walked to.
  Build({{{8, 0, 8}, {3, 3, 3}}});
  // The player himself stands near (-20, -20), so a run to (-6, 0, 6) can only come from this
  // stored point. No frame runs before the noise, so nothing updates the point in between.
  player->lastPointOnNavMesh = {-6, 0, 6};
  enemy->NoiseReaction(NoiseInfo({8, 3, 8}, 1.0f));
  EXPECT_EQ(enemy->state, S::RunToPoint);
  EXPECT_EQ(enemy->walkDestination, glm::vec3(-6, 0, 6));
}

TEST_F(HearingTest, UnreachableNoiseWithUnreachablePlayerIsDropped) {
  Build({{{8, 0, 8}, {3, 3, 3}}});
  // The fallback point is the same block top as the noise, so neither place can be walked to and
  // he keeps waiting.
  player->lastPointOnNavMesh = {8, 3, 8};
  enemy->NoiseReaction(NoiseInfo({8, 3, 8}, 1.0f));
  EXPECT_EQ(enemy->state, S::Wait);
}

TEST_F(HearingTest, NoiseUnderHisNoseIsIgnored) {
  Build();
  // The first call must leave him waiting, because the second starts from that state with no frame
  // in between. The limit itself counts as far enough: 2.9 m is dropped, 3.0 m is acted on.
  enemy->NoiseReaction(NoiseInfo({0, 0, 2.9f}, 1.0f));
  EXPECT_EQ(enemy->state, S::Wait) << "2.9 m is too near to walk to";
  enemy->NoiseReaction(NoiseInfo({0, 0, 3.0f}, 1.0f));
  EXPECT_EQ(enemy->state, S::RunToPoint) << "3 m is evaluated";
}

struct ThresholdCase {
  bool day;
  float h;
  S expect;
};

class ThresholdTest : public HearingTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(ThresholdTest, WalkOrRunByStrengthAndTimeOfDay) {
  const ThresholdCase& c = GetParam();
  Build();
  // The noise is made at the zone's centre, so by day the zone does not silence it and the
  // strength alone decides.
  DangerZone({0, 0, 10}, {6, 4, 6});
  Frames(1);
  TimeNWeatherController::day = c.day;
  // At10m divides by the 0.9 that the walk takes off: for h 0.16 the level is about 0.178, and
  // 0.178 x 0.9 gives 0.16 back.
  enemy->NoiseReaction(At10m({0, 0, 10}, c.h));
  EXPECT_EQ(int(enemy->state), int(c.expect)) << (c.day ? "day" : "night") << ", h " << c.h;
}

// The rows sit on both sides of each limit. By day walking starts between 0.13 and 0.16 and
// running between 0.48 and 0.52; by night between 0.09 and 0.12, and between 0.28 and 0.32. A
// strength of 0.32 therefore means a run at night but only a walk by day.
INSTANTIATE_TEST_SUITE_P(Thresholds, ThresholdTest,
                         ::testing::Values(ThresholdCase{true, 0.13f, S::Wait}, ThresholdCase{true, 0.16f, S::WalkToPoint},
                                           ThresholdCase{true, 0.48f, S::WalkToPoint},
                                           ThresholdCase{true, 0.52f, S::RunToPoint},
                                           ThresholdCase{false, 0.09f, S::Wait},
                                           ThresholdCase{false, 0.12f, S::WalkToPoint},
                                           ThresholdCase{false, 0.28f, S::WalkToPoint},
                                           ThresholdCase{false, 0.32f, S::RunToPoint}));

TEST_F(HearingTest, WalkingTurnsToAWalkNoiseWithoutRestartingRunningIgnoresIt) {
  Build();
  const NoiseInfo quiet = At10m({10, 0, 0}, 0.2f);  // a walk at night
  const NoiseInfo loud = At10m({-10, 0, 0}, 0.8f);  // a run at night

  enemy->StopCurrentRunNextCor(S::WalkToPoint, {0, 0, -12}, true);
  Frames(2);
  ASSERT_EQ(enemy->state, S::WalkToPoint);
  // A restarted walk would get another handle, so comparing handles shows that the noise changed
  // the goal of the running task and did not replace the task.
  const hw::TaskHandle walk = enemy->walk;
  enemy->NoiseReaction(quiet);
  EXPECT_EQ(enemy->state, S::WalkToPoint);
  EXPECT_EQ(enemy->walk, walk) << "the same walk goes on";
  EXPECT_TRUE(walk.Running());
  // The agent's own goal may lie up to 0.2 m from the noise, while walkDestination has to keep the
  // exact position.
  EXPECT_LT(glm::distance(enemy->agent->Destination(), quiet.noisePosition), 0.2f) << "towards the noise";
  EXPECT_EQ(enemy->walkDestination, quiet.noisePosition) << "what scripted play and the overlay read";

  enemy->StopCurrentRunNextCor(S::RunToPoint, {0, 0, -12}, true);
  Frames(2);
  ASSERT_EQ(enemy->state, S::RunToPoint);
  // A run is held in the same handle as a walk, so the check for a restart works the same way
  // here.
  const hw::TaskHandle run = enemy->walk;
  const glm::vec3 before = enemy->agent->Destination();
  enemy->NoiseReaction(quiet);
  EXPECT_EQ(enemy->agent->Destination(), before) << "a running neighbour ignores a quieter noise";
  // A run-level noise turns the run without restarting it.
  enemy->NoiseReaction(loud);
  EXPECT_EQ(enemy->state, S::RunToPoint);
  EXPECT_EQ(enemy->walk, run);
  EXPECT_LT(glm::distance(enemy->agent->Destination(), loud.noisePosition), 0.2f);
  EXPECT_EQ(enemy->walkDestination, loud.noisePosition);
}

TEST_F(HearingTest, ChasingStunnedOrCatchingHearsNothing) {
  Build();
  for (S s : {S::Pursuit, S::Dizzy, S::Paralized, S::Tranquilized, S::CatchUP}) {
    enemy->state = s;
    // A marker that differs from the noise position, so any write to it shows. The noise has
    // strength 0.9, enough to make a waiting neighbour run.
    enemy->tempNoisePos = {1, 2, 3};
    const glm::vec3 before = enemy->agent->Destination();
    enemy->NoiseReaction(NoiseInfo({0, 0, 10}, 1.0f));
    EXPECT_EQ(int(enemy->state), int(s));
    EXPECT_EQ(enemy->tempNoisePos, glm::vec3(1, 2, 3)) << int(s);
    EXPECT_EQ(enemy->agent->Destination(), before) << int(s);
  }
}

struct SleepCase {
  S state;
  float h;
  bool wakes;
};

class SleepTest : public HearingTest, public ::testing::WithParamInterface<SleepCase> {};

TEST_P(SleepTest, OnlyALoudEnoughNoiseGetsHimUp) {
  const SleepCase& c = GetParam();
  Build();
  // The state is set directly and no frame follows, so the checks see only what NoiseReaction did
  // in its own call.
  enemy->state = c.state;
  const NoiseInfo noise = At10m({0, 0, 10}, c.h);
  enemy->NoiseReaction(noise);
  EXPECT_EQ(enemy->standProcess, c.wakes) << int(c.state) << " h " << c.h;
  // A noise too weak to wake him must not leave its position behind, so the point stays at its
  // initial zero.
  EXPECT_EQ(enemy->tempNoisePos, c.wakes ? noise.noisePosition : glm::vec3(0.0f));
  EXPECT_EQ(int(enemy->state), int(c.state)) << "he gets up first";
}

// Sleep gives way between 0.48 and 0.53, television between 0.33 and 0.38, so a noise of 0.4 would
// get him up from the television but not from sleep.
INSTANTIATE_TEST_SUITE_P(Sleep, SleepTest,
                         ::testing::Values(SleepCase{S::Sleep, 0.48f, false}, SleepCase{S::Sleep, 0.53f, true},
                                           SleepCase{S::WatchTV, 0.33f, false}, SleepCase{S::WatchTV, 0.38f, true}));

TEST_F(HearingTest, ANoiseWhileGettingUpOnlyRedirectsTheStandUp) {
  Build();
  enemy->StopAllTasks();  // sitting in front of the television, nothing else running
  enemy->state = S::WatchTV;
  enemy->NoiseReaction(NoiseInfo({0, 0, 10}, 1.0f));
  ASSERT_TRUE(enemy->standProcess);
  // He is already getting up, so this call only swaps the stored position; the run starts when the
  // stand-up ends.
  enemy->NoiseReaction(NoiseInfo({-10, 0, 0}, 1.0f));
  EXPECT_EQ(enemy->tempNoisePos, glm::vec3(-10, 0, 0)) << "the stand-up heads for the last noise";
  // The one stand-up ends in a run there.
  Seconds(4.5f);
  EXPECT_FALSE(enemy->standProcess);
  EXPECT_EQ(enemy->state, S::RunToPoint);
  EXPECT_EQ(enemy->walkDestination, glm::vec3(-10, 0, 0));
}

TEST_F(HearingTest, NothingIsHeardWhileThePlayerIsInTheSafeZone) {
  Build();
  SafeZoneController::onSafeZone = true;
  // The same noise is sent twice with only the flag changed, so the first silence can only come
  // from the safe zone.
  enemy->NoiseReaction(NoiseInfo({0, 0, 10}, 1.0f));
  EXPECT_EQ(enemy->state, S::Wait);
  SafeZoneController::onSafeZone = false;
  enemy->NoiseReaction(NoiseInfo({0, 0, 10}, 1.0f));
  EXPECT_EQ(enemy->state, S::RunToPoint);
}

// How many frames the program ran before his scene came in (a menu first, or none).
class DeafStartTest : public PerceptionTest, public ::testing::WithParamInterface<int> {};

TEST_P(DeafStartTest, TheFirstThirtyFramesOfHisSceneAreDeaf) {
  Floor();
  Bake();
  Frames(GetParam());
  // The deaf time is counted from this frame and not from the program's start, so both waits below
  // are relative to it.
  const uint64_t loaded = hw::Time::frameCount;
  AI_Enemy_Controller* enemy = Enemy({0, 0, 0});
  enemy->noiseByDistance = hw::Curve::Linear(0, 0, 1, 1);
  PastFrame(loaded + 10);
  enemy->NoiseReaction(NoiseInfo({0, 0, 10}, 1.0f));
  // Only a run is ruled out, since this early in the scene he need not have reached Wait yet.
  EXPECT_NE(enemy->state, S::RunToPoint);
  PastFrame(loaded + 30);
  enemy->NoiseReaction(NoiseInfo({0, 0, 10}, 1.0f));
  EXPECT_EQ(enemy->state, S::RunToPoint);
}

// With 500 earlier frames, a count from the program's start would be past 30 before he exists, and
// he would wrongly hear the noise at loaded + 10.
INSTANTIATE_TEST_SUITE_P(AfterFrames, DeafStartTest, ::testing::Values(0, 500));

}  // namespace
}  // namespace hwtest
