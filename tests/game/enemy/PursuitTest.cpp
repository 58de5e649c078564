// The chase: when a sighting starts it, how it ends, the catch test and the catch sequence.
#include "ChaseFixture.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace hwtest {
namespace {

using S = EnemyState;

// Drops the height, so that the distances and angles below compare places on the ground only.
glm::vec3 Flat(const glm::vec3& v) { return {v.x, 0.0f, v.z}; }

// Unsigned angle in degrees, 0 to 180. Rounding can push the dot product of two unit vectors just
// past 1, where acos gives NaN, hence the clamp. Neither vector may have zero length: normalising
// it gives NaN, and a bound checked against the angle would then fail.
float AngleBetween(const glm::vec3& a, const glm::vec3& b) {
  return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

// One sighting and the conditions around it. The rows are filled by position and the flags are
// plain bools, so a field added in the middle silently shifts the meaning of the values after it.
struct DetectCase {
  const char* what;
  S state;               // his state when he sees the player
  float playerZ;         // the player (and the sight) straight ahead at this distance
  bool safeZone;
  bool day;
  bool inDangerZone;     // a danger zone around the player
  bool detectDisabled;
  bool chases;           // a new chase starts
};
// Cases print by their description (not their bytes).
void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.what; }

class DetectTest : public ChaseTest, public ::testing::WithParamInterface<DetectCase> {};

// Sets the guard's inputs by hand and calls PlayerDetected directly, so the outcome follows from
// the row.
TEST_P(DetectTest, PlayerDetectedStartsAChaseOnlyPastItsGuard) {
  const DetectCase& c = GetParam();
  Yard({0, 0, 0}, {0, 0, c.playerZ});
  Seconds(0.2f);  // waiting by now
  hw::GameObject* zone = hw::GameObject::Create("DangerousZone");
  // The zone is 4 m on a side. Around a player at z = 8 it covers z = 6 to 10; placed at z = -8 it
  // covers -10 to -6 and leaves them outside.
  zone->transform->SetPosition(c.inDangerZone ? glm::vec3(0, 0, c.playerZ) : glm::vec3(0, 0, -8));
  DangerousZoneController::boxCollider = zone->AddComponent<hw::BoxCollider>();
  DangerousZoneController::boxCollider->size = {4, 4, 4};
  SafeZoneController::onSafeZone = c.safeZone;
  TimeNWeatherController::day = c.day;
  enemy->playerDetectDisable = c.detectDisabled;
  enemy->state = c.state;
  // The state was overwritten without touching his tasks, so this handle is the reference for the
  // rows that must not chase. In the row already in Pursuit the state check alone proves nothing:
  // the unchanged handle shows that no second chase began.
  const hw::TaskHandle before = enemy->pursuit;
  See(true);
  enemy->PlayerDetected();
  if (c.chases) {
    EXPECT_EQ(enemy->state, S::Pursuit) << c.what;
    EXPECT_TRUE(enemy->pursuit.Running()) << c.what;
    EXPECT_EQ(enemy->pursuit, enemy->currentTask) << c.what;
  } else {
    EXPECT_EQ(int(enemy->state), int(c.state)) << c.what;
    EXPECT_EQ(enemy->pursuit, before) << c.what << ": no chase task";
    // The stand-up is the other answer to a sighting (see the television tests), so it must stay
    // off as well.
    EXPECT_FALSE(enemy->standProcess) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Guard, DetectTest,
    ::testing::Values(DetectCase{"waiting, at night", S::Wait, 8, false, false, false, false, true},
                      DetectCase{"walking", S::WalkToPoint, 8, false, false, false, false, true},
                      DetectCase{"running", S::RunToPoint, 8, false, false, false, false, true},
                      DetectCase{"between tasks", S::None, 8, false, false, false, false, true},
                      DetectCase{"the player in the safe zone", S::Wait, 8, true, false, false, false, false},
                      DetectCase{"by day outside the danger zone", S::Wait, 8, false, true, false, false, false},
                      DetectCase{"by day inside the danger zone", S::Wait, 8, false, true, true, false, true},
                      DetectCase{"dizzy", S::Dizzy, 8, false, false, false, false, false},
                      DetectCase{"knocked down", S::Paralized, 8, false, false, false, false, false},
                      DetectCase{"tranquilized", S::Tranquilized, 8, false, false, false, false, false},
                      DetectCase{"asleep", S::Sleep, 8, false, false, false, false, false},
                      DetectCase{"catching", S::CatchUP, 8, false, false, false, false, false},
                      DetectCase{"already chasing", S::Pursuit, 8, false, false, false, false, false},
                      DetectCase{"sightings switched off", S::Wait, 8, false, false, false, true, false},
                      DetectCase{"closer than 3 m", S::Wait, 2.9f, false, false, false, false, false},
                      DetectCase{"just past 3 m", S::Wait, 3.1f, false, false, false, false, true},
                      DetectCase{"where he cannot walk (off the yard)", S::Wait, 25, false, false, false, false, false}));

// From the seat a sighting starts the stand-up, and the run after it goes to a remembered place.
// Moving the player to (-6, 0, -4) meanwhile tells the two apart: a run that read their position
// late would not head for (4, 0, 8).
TEST_F(ChaseTest, WatchingTelevisionAPlayerSeenGetsHimUpToRunWhereTheyWere) {
  Yard({0, 0, 0}, {4, 0, 8});
  Seconds(0.2f);
  enemy->state = S::WatchTV;
  See(true);
  enemy->PlayerDetected();
  EXPECT_TRUE(enemy->standProcess) << "the stand-up runs";
  EXPECT_EQ(enemy->state, S::WatchTV) << "no chase from the seat";
  EXPECT_FALSE(enemy->pursuit.Running());
  See(false);
  PlacePlayer({-6, 0, -4});  // the player moved on; he runs to where he saw them
  // Stops at the state he should reach. The frame limit keeps a stand-up that never ends from
  // hanging the test, and the assert after the loop reports that case.
  for (int i = 0; i < 400 && enemy->state != S::RunToPoint; ++i) Frames(1);
  ASSERT_EQ(enemy->state, S::RunToPoint);
  EXPECT_NEAR(glm::distance(enemy->walkDestination, glm::vec3(4, 0, 8)), 0.0f, 0.3f);
}

// Checks the pace on both sides of one frame: right after PlayerDetected the agent still has speed
// 1, a frame later it has 2 and both character multipliers are 1.1.
TEST_F(ChaseTest, ChaseRunsFasterAfterOneEndOfFrameAndAnnouncesItself) {
  Yard({0, 0, 0}, {0, 0, 10});
  Seconds(0.2f);
  int started = 0;
  AI_Enemy_Controller::startPursuit.Subscribe(hw::EventKey{this, {}}, [&] { ++started; });
  // A copy of the handle, so the old wait can still be asked about once the chase has taken its
  // place.
  const hw::TaskHandle waiting = enemy->wait;
  ASSERT_TRUE(waiting.Running());
  See(true);
  enemy->PlayerDetected();
  EXPECT_FALSE(waiting.Running()) << "every task of his stops";
  EXPECT_FLOAT_EQ(enemy->agent->speed, 1.0f) << "the chase's pace waits for the end of the frame";
  Frames(1);
  EXPECT_FLOAT_EQ(enemy->agent->speed, 2.0f);
  EXPECT_FLOAT_EQ(enemy->character()->moveSpeedMultiplier, 1.1f);
  EXPECT_FLOAT_EQ(enemy->character()->animSpeedMultiplier, 1.1f);
  EXPECT_NEAR(glm::distance(enemy->agent->Destination(), glm::vec3(0, 0, 10)), 0.0f, 0.3f);
  EXPECT_EQ(started, 1);
  // The sight point is followed as it moves.
  PlacePlayer({3, 0, 10});
  // Placing the player does not move the sight point by itself, which the catch tests below rely
  // on. This second See carries it to x = 3.
  See(true);
  Frames(2);
  EXPECT_NEAR(glm::distance(enemy->agent->Destination(), glm::vec3(3, 0, 10)), 0.0f, 0.3f);
}

// ResetEnemy ends the chase from outside, so the pace has to be put back by the reset. If the
// multipliers stayed at 1.1, he would wait and walk on at the chase's pace.
TEST_F(ChaseTest, AChaseTheWatchdogEndsGivesBackHisOwnPace) {
  Yard({0, 0, 0}, {0, 0, 10});
  Seconds(0.2f);
  StartChase();
  ASSERT_FLOAT_EQ(enemy->character()->moveSpeedMultiplier, 1.1f);
  // As if the last windows found him standing: the delayed reset fires now.
  enemy->avgSpeedBy_N_Frames = 0.0f;
  enemy->ResetEnemy();
  EXPECT_EQ(enemy->state, S::Wait);
  EXPECT_FALSE(enemy->pursuit.Running());
  EXPECT_FLOAT_EQ(enemy->character()->moveSpeedMultiplier, 1.0f);
  EXPECT_FLOAT_EQ(enemy->character()->animSpeedMultiplier, 1.0f);
  EXPECT_EQ(enemy->passingDoor, nullptr);
  // The long limit's forced reset too.
  StartChase();
  ASSERT_FLOAT_EQ(enemy->character()->moveSpeedMultiplier, 1.1f);
  enemy->avgSpeedBy_N_Frames = 0.0f;
  // Put past the limit by hand, which saves running the test that long. The StartChase before it
  // also shows that a reset leaves him able to chase again.
  enemy->extraReset = 121.0f;
  enemy->ResetEnemy();
  EXPECT_EQ(enemy->state, S::Wait);
  EXPECT_FLOAT_EQ(enemy->character()->moveSpeedMultiplier, 1.0f);
}

TEST_F(ChaseTest, ArrivingWhereTheyWereSeenEndsTheChaseWhereHeStands) {
  Yard({0, 0, 0}, {0, 0, 6});
  Seconds(0.2f);
  int stopped = 0;
  AI_Enemy_Controller::stopPursuit.Subscribe(hw::EventKey{this, {}}, [&] { ++stopped; });
  StartChase();
  See(false);  // the player got away; he runs on to the last sight position
  // At least 14 m from his whole run to z = 6, so a catch cannot end the loop in place of the
  // arrival.
  PlacePlayer({10, 0, -10});
  glm::vec3 endedAt(0.0f);
  for (int i = 0; i < 900 && enemy->state == S::Pursuit; ++i) {
    // Read before the step, so after the loop it holds where he stood going into the frame that
    // ended the chase.
    endedAt = EnemyAt();
    Frames(1);
  }
  ASSERT_EQ(enemy->state, S::Wait);
  EXPECT_LE(glm::distance(Flat(endedAt), glm::vec3(0, 0, 6)), 0.6f);
  ASSERT_NE(points->target, nullptr);
  EXPECT_LE(glm::distance(Flat(points->target->Position()), Flat(EnemyAt())), 0.15f) << "the marker stays where he stopped";
  EXPECT_FLOAT_EQ(enemy->character()->moveSpeedMultiplier, 1.0f);
  EXPECT_FLOAT_EQ(enemy->agent->speed, 1.0f) << "the wait restores his pace";
  EXPECT_EQ(stopped, 1);
}

// The sight point is 12 m off and the chase is still on after five frames, so its end one frame
// after the flag is set comes from the safe zone and not from arriving.
TEST_F(ChaseTest, SafeZoneEndsTheChase) {
  Yard({0, 0, 0}, {0, 0, 12});
  Seconds(0.2f);
  StartChase();
  Frames(5);
  ASSERT_EQ(enemy->state, S::Pursuit);
  SafeZoneController::onSafeZone = true;
  Frames(1);
  EXPECT_EQ(enemy->state, S::Wait);
  EXPECT_FALSE(enemy->pursuit.Running());
}

// Door's second argument separates this test from the next: with true, entering the door turns the
// chase into a walk; with false, the chase goes on. The door must also stay shut and uncounted,
// since he turns away instead of passing through.
TEST_F(ChaseTest, LockedDoorClosedForHimEndsTheChaseWithAWalk) {
  Yard({0, 0, 0}, {0, 0, 12});
  DoorController* door = Door(true, true);
  Seconds(0.2f);
  StartChase();
  Frames(5);
  EnterDoor(door, false);
  Frames(1);
  EXPECT_EQ(enemy->state, S::WalkToPoint);
  EXPECT_FALSE(enemy->pursuit.Running());
  EXPECT_TRUE(door->closed);
  EXPECT_EQ(enemy->doorsOpened, 0);
}

// The door is locked here too, so a lock by itself must not end a chase. One frame more than above
// gives a late refusal time to show.
TEST_F(ChaseTest, LockedDoorHeMayPassKeepsTheChase) {
  Yard({0, 0, 0}, {0, 0, 12});
  DoorController* door = Door(true, false);
  Seconds(0.2f);
  StartChase();
  Frames(5);
  EnterDoor(door, false);
  Frames(2);
  EXPECT_EQ(enemy->state, S::Pursuit);
}

TEST_F(ChaseTest, HidingUnseenIsNotFollowed) {
  Yard({0, 0, -6}, {0, 0, 6});
  DoorController* wardrobe = Door(false, false, {4, 0, 6});
  HidePlace* place = HidingPlace({3, 0, 4}, wardrobe);
  Seconds(0.2f);
  StartChase();
  // Sight is lost before the player hides; this order is what makes it the unseen case.
  See(false);
  Hide(place);
  for (int i = 0; i < 900 && enemy->state == S::Pursuit; ++i) Frames(1);
  EXPECT_EQ(enemy->state, S::Wait) << "he gives up at the last sight position";
  // The last sight point (0, 0, 6) lies about 3.6 m from the hiding place, so standing more than 1
  // m from that place shows he did not go on to it.
  EXPECT_GT(glm::distance(Flat(EnemyAt()), glm::vec3(3, 0, 4)), 1.0f);
  EXPECT_TRUE(wardrobe->closed);
}

// Both rows share the whole approach and part only when the doors open.
struct HideCase {
  const char* what;
  bool seenAtTheEnd;  // when the doors are open
  S expect;
};
void PrintTo(const HideCase& c, std::ostream* os) { *os << c.what; }

class HideTest : public ChaseTest, public ::testing::WithParamInterface<HideCase> {};

// Hiding in view hands the chase over to a separate approach. The state stays Pursuit throughout,
// so it cannot tell the two apart; the stopped pursuit handle and the pace back at 1 do.
TEST_P(HideTest, HidingSeenIsFollowedToTheHidingPlace) {
  const HideCase& c = GetParam();
  Yard({0, 0, -6}, {0, 0, 6});
  // Lets him stop close enough for the check at the doors, which allows 0.5 m.
  enemy->agent->stoppingDistance = 0.3f;
  DoorController* wardrobe = Door(false, false, {5, 0, 4});
  HidePlace* place = HidingPlace({3, 0, 4}, wardrobe);
  Seconds(0.2f);
  StartChase();
  Frames(5);
  PlacePlayer({4, 0, 4.5f});
  // Seen first, hidden second: the reverse of the unseen test above.
  See(true);
  Hide(place);
  Frames(1);
  EXPECT_EQ(enemy->state, S::Pursuit) << c.what << ": the state stays";
  EXPECT_FLOAT_EQ(enemy->agent->speed, 1.0f);
  EXPECT_FLOAT_EQ(enemy->character()->moveSpeedMultiplier, 1.0f);
  EXPECT_NEAR(glm::distance(enemy->agent->Destination(), glm::vec3(3, 0, 4)), 0.0f, 0.25f);
  EXPECT_FALSE(enemy->pursuit.Running()) << "the approach took over";
  eyes->objectOnTarget = nullptr;  // he cannot see into the wardrobe
  bool opened = false;
  for (int i = 0; i < 1800 && enemy->state == S::Pursuit; ++i) {
    // The flag limits the pose check to the first pass that finds the doors open, since he may
    // turn or move afterwards.
    if (!wardrobe->closed && !opened) {
      opened = true;
      // Right at its front, facing the player.
      EXPECT_LT(glm::distance(Flat(EnemyAt()), glm::vec3(3, 0, 4)), 0.5f) << c.what;
      const glm::vec3 f = Flat(enemy->transform->Forward());
      EXPECT_LT(AngleBetween(f, Flat(player->transform->Position() - EnemyAt())), 2.0f) << c.what;
      // Sight is given back only now, so a catch must come from a look made with the doors open
      // and not from having watched the player go in.
      if (c.seenAtTheEnd) eyes->objectOnTarget = player->gameObject;
    }
    Frames(1);
  }
  EXPECT_TRUE(opened) << c.what;
  EXPECT_EQ(int(enemy->state), int(c.expect)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(End, HideTest,
                         ::testing::Values(HideCase{"seen when the doors open", true, S::CatchUP},
                                           HideCase{"not seen when the doors open", false, S::Wait}));

struct CatchCase {
  const char* what;
  float distance;  // from him to the player
  bool reachable;  // the player stands where he can walk
  bool seen;
  bool caught;
};
void PrintTo(const CatchCase& c, std::ostream* os) { *os << c.what; }

class CatchTest : public ChaseTest, public ::testing::WithParamInterface<CatchCase> {};

TEST_P(CatchTest, CatchNeedsTheDistanceAndTheSight) {
  const CatchCase& c = GetParam();
  // He stands at the yard's edge; beyond it (+X) nobody can walk.
  Yard({13.2f, 0, 0}, {13.2f, 0, -10});
  Seconds(0.2f);
  StartChase();
  ASSERT_EQ(enemy->state, S::Pursuit);
  const glm::vec3 at = EnemyAt();
  // Toward -X the player stays on the yard; toward +X they stand past its edge, where no complete
  // path leads.
  const glm::vec3 p = c.reachable ? at + glm::vec3(-c.distance, 0, 0) : at + glm::vec3(c.distance, 0, 0);
  PlacePlayer(p);
  // Checks the setup before the verdict: if the yard changed size, a row could otherwise test the
  // wrong one of the two distances.
  ASSERT_EQ(enemy->calcNavMeshPathLength->IsPathComplete(p), c.reachable) << c.what;
  // Sets the target alone and not the point he runs to. With that point close by, arriving could
  // end the chase and blur the result.
  eyes->objectOnTarget = c.seen ? player->gameObject : nullptr;  // the sight point stays far ahead
  Frames(1);
  // Judges only caught or not caught; the state an uncaught row ends in is left open and goes into
  // the message.
  EXPECT_EQ(enemy->state == S::CatchUP, c.caught) << c.what << ", state " << AI_Enemy_Controller::StateName(enemy->state);
}

// A reachable player is caught at 1.2 m and not at 2.2 m; for an unreachable one the distance
// doubles, with a catch at 2.5 m and none at 3.3 m. Together the rows hold the catch distance
// between about 1.25 and 1.65 m, half of 2.5 and 3.3.
INSTANTIATE_TEST_SUITE_P(
    Distances, CatchTest,
    ::testing::Values(CatchCase{"within the catch distance, seen", 1.2f, true, true, true},
                      CatchCase{"within the catch distance, unseen", 1.2f, true, false, false},
                      CatchCase{"past the catch distance", 2.2f, true, true, false},
                      CatchCase{"out of his reach, within twice the distance", 2.5f, false, true, true},
                      CatchCase{"out of his reach, within twice the distance, unseen", 2.5f, false, false, false},
                      CatchCase{"out of his reach, past twice the distance", 3.3f, false, true, false}));

TEST_F(ChaseTest, CatchSequenceFacesEachOtherAndPutsHimBackAtTheRespawnPoint) {
  Yard({0, 0, 0}, {0, 0, 8});
  // Passes the full-strength noise below through unchanged, so his ignoring it is due to the catch
  // and not to a curve that mutes it.
  enemy->noiseByDistance = hw::Curve::Linear(0, 0, 1, 1);
  Seconds(0.6f);  // past the first frames, in which he hears nothing anyway
  std::vector<std::pair<int, double>> events;  // 1: catch starts, 2: it ends
  AI_Enemy_Controller::catchUPEvent.Subscribe(hw::EventKey{this, {}}, [&] { events.push_back({1, hw::Time::time}); });
  AI_Enemy_Controller::catchUPFinishEvent.Subscribe(hw::EventKey{this, {}},
                                                    [&] { events.push_back({2, hw::Time::time}); });
  StartChase();
  // The player beside him, looking away; the chase's point stays ahead.
  PlacePlayer(EnemyAt() + glm::vec3(1.0f, 0, 0));
  // A quarter turn about Y points the player along +X, while he stands on their -X side, so they
  // have a real turn to make.
  player->transform->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  Frames(1);
  ASSERT_EQ(enemy->state, S::CatchUP);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, 1);
  // Both places are saved at the catch, and the facing check measures its directions between them.
  const glm::vec3 caughtAt = EnemyAt();
  const glm::vec3 playerAt = player->transform->Position();

  // Nothing reaches him while he catches: requests, stop-all, hits, sightings.
  enemy->StopCurrentRunNextCor(S::Wait, glm::vec3(0.0f), true);
  enemy->StopCurrentRunNextCor(S::Dizzy, glm::vec3(0.0f), false);
  enemy->PlayerDetected();
  enemy->NoiseReaction(NoiseInfo({4, 0, 4}, 1.0f));
  // Finds a request that was acted on at once; the state check inside the loop finds one that
  // takes effect some frames later.
  EXPECT_EQ(enemy->state, S::CatchUP);

  bool facedEachOther = false;
  while (events.size() < 2 && hw::Time::time - events[0].second < 20.0) {
    Frames(1);
    // The state has to leave CatchUP in the same frame as the finish event, neither before nor
    // after it.
    EXPECT_EQ(enemy->state == S::CatchUP, events.size() < 2);
    // The flag goes up when the turns are over and the laugh begins, so the facing is judged once,
    // on the first frame that shows it.
    if (!facedEachOther && enemy->animator->GetBool("CatchUp")) {
      facedEachOther = true;
      const glm::vec3 ef = Flat(enemy->transform->Forward());
      const glm::vec3 pf = Flat(player->transform->Forward());
      EXPECT_LT(AngleBetween(ef, Flat(playerAt - caughtAt)), 1.5f) << "he faces the player";
      EXPECT_LT(AngleBetween(pf, Flat(caughtAt - playerAt)), 1.5f) << "the player faces him";
    }
  }
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(facedEachOther);
  EXPECT_EQ(events[1].first, 2);
  // Brake (at most 1 s), two turns, the 5 s laugh.
  EXPECT_GE(events[1].second - events[0].second, 5.0);
  // With both turns free the parts add up to about 1 + 0.4 + 1.6 + 5 = 8 s, which leaves 1.5 s to
  // spare.
  EXPECT_LE(events[1].second - events[0].second, 9.5);
  EXPECT_EQ(enemy->state, S::Wait);
  ASSERT_NE(points->respawnPoint, nullptr);
  EXPECT_LT(glm::distance(Flat(EnemyAt()), Flat(points->respawnPoint->Position())), 0.1f);
  EXPECT_FALSE(enemy->animator->GetBool("CatchUp"));
  EXPECT_TRUE(enemy->agent->Enabled());
  EXPECT_EQ(enemy->catches, 1);
}

struct TurnCase {
  const char* what;
  bool holdEnemy;   // something keeps turning him back every frame
  bool holdPlayer;  // the same for the player
  double fewest, most;  // seconds from the catch's start to the laugh
};
void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.what; }

class CatchTurnTest : public ChaseTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(CatchTurnTest, EachTurnGivesUpAfterAboutThreeSeconds) {
  const TurnCase& c = GetParam();
  Yard({0, 0, 0}, {0, 0, 8});
  Seconds(0.2f);
  double started = -1.0;
  AI_Enemy_Controller::catchUPEvent.Subscribe(hw::EventKey{this, {}}, [&] { started = hw::Time::time; });
  StartChase();
  // The player beside him (a quarter turn for him) looking away (a half turn for them).
  PlacePlayer(EnemyAt() + glm::vec3(1.0f, 0, 0));
  const glm::quat playerRot = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  player->transform->SetRotation(playerRot);
  Frames(1);
  ASSERT_EQ(enemy->state, S::CatchUP);
  const glm::quat enemyRot = enemy->transform->Rotation();
  for (int i = 0; i < 900 && !enemy->animator->GetBool("CatchUp"); ++i) {
    Frames(1);
    // Written back after each step, which undoes that frame's turning. A held turn cannot finish,
    // so only its time limit can end it.
    if (c.holdEnemy) enemy->transform->SetRotation(enemyRot);
    if (c.holdPlayer) player->transform->SetRotation(playerRot);
  }
  ASSERT_TRUE(enemy->animator->GetBool("CatchUp")) << c.what;
  // The turns run one after the other, so their times add to the second of braking: 1 + 0.4 + 1.6
  // = 3.0 s with both free, 1 + 3 + 1.6 = 5.6 with his held, 1 + 0.4 + 3 = 4.4 with the player's
  // held, 1 + 3 + 3 = 7.0 with both. Each row's range lies around its sum.
  const double took = hw::Time::time - started;
  EXPECT_GE(took, c.fewest) << c.what;
  EXPECT_LE(took, c.most) << c.what;
}

// A second of braking from the chase's pace, then his quarter turn (about 0.4 s at 4 rad/s)
// and the player's half turn (about 1.6 s at 2 rad/s), each cut off after 3 s.
INSTANTIATE_TEST_SUITE_P(Caps, CatchTurnTest,
                         ::testing::Values(TurnCase{"both turns finish", false, false, 2.6, 3.3},
                                           TurnCase{"his turn held", true, false, 5.3, 5.9},
                                           TurnCase{"the player's turn held", false, true, 4.1, 4.7},
                                           TurnCase{"both held", true, true, 6.8, 7.3}));

TEST_F(ChaseTest, WatchingTelevisionASecondSightingStartsNoSecondStandUp) {
  Yard({0, 0, 0}, {4, 0, 8});
  Seconds(0.2f);
  enemy->state = S::WatchTV;
  See(true);
  enemy->PlayerDetected();
  ASSERT_TRUE(enemy->standProcess);
  Seconds(1.0f);
  enemy->PlayerDetected();  // still standing up: nothing new
  // The one stand-up ends about 3 s after it began, and he runs.
  Seconds(2.3f);
  // Now 3.3 s have passed since the first sighting. Had the second one, at 1 s, restarted the
  // stand-up, it would last until about 4 s and he would still be getting up here.
  EXPECT_FALSE(enemy->standProcess);
  EXPECT_EQ(enemy->state, S::RunToPoint);
}

}  // namespace
}  // namespace hwtest
