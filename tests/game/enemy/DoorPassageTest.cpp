// Doors on his way: whether he opens a closed door (by who stands where and whether he sees
// them), braking before it and speeding up after, the re-route at a door he may not pass, the
// door shut behind him, and his footsteps.
#include "ChaseFixture.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/Collider.h"

#include <algorithm>
#include <ostream>

namespace hwtest {
namespace {

using S = EnemyState;

enum class Journey { Walk, Run, Chase, Hide };

struct PassCase {
  const char* what;
  Journey journey;
  bool playerHere;      // the player stands in the same door trigger
  bool seen;
  float distance;       // from him to the player
  bool closedForEnemy;  // (unlocked)
  bool opens;
  int accelerates;      // after the first brake, with the door still shut: 1 yes, 0 no, -1 either
  bool locked = false;
};
// Cases print by their description (not their bytes).
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.what; }

class PassageTest : public ChaseTest {
 protected:
  // He sets off on the journey from the yard's south side towards the north.
  void SetOff(Journey j) {
    Yard({0, 0, -10}, {0, 0, 12});
    Seconds(0.2f);
    if (j == Journey::Chase || j == Journey::Hide) {
      StartChase();
      ASSERT_EQ(enemy->state, S::Pursuit);
    }
    if (j == Journey::Hide) {
      // Seen slipping into a hiding place far ahead: he walks to its front.
      Hide(HidingPlace({0, 0, 12}, nullptr));
      Frames(1);
      ASSERT_EQ(enemy->agent->speed, 1.0f);
    } else if (j != Journey::Chase) {
      enemy->StopCurrentRunNextCor(j == Journey::Run ? S::RunToPoint : S::WalkToPoint, {0, 0, 12}, false);
    }
    Seconds(0.3f);
  }
};

class OpenDecisionTest : public PassageTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(OpenDecisionTest, OpensTheDoorOnlyWhenTheRuleSays) {
  const PassCase& c = GetParam();
  SetOff(c.journey);
  DoorController* door = Door(c.locked, c.closedForEnemy, EnemyAt() + glm::vec3(0, 0, 1));
  Frames(1);  // the door finds its leaf
  PlacePlayer(EnemyAt() + glm::vec3(c.distance, 0, 0));
  eyes->objectOnTarget = c.seen ? player->gameObject : nullptr;  // the chase's point stays ahead
  EnterDoor(door, c.playerHere);
  Frames(1);
  EXPECT_TRUE(enemy->braking) << c.what << ": a closed door in the way";
  bool braked = false, acceleratedShut = false;
  for (int i = 0; i < 150; ++i) {
    Frames(1);
    if (!enemy->braking) braked = true;
    if (braked && door->closed && !door->worked && enemy->acceleration) acceleratedShut = true;
  }
  EXPECT_TRUE(braked) << c.what;
  EXPECT_EQ(enemy->doorsOpened > 0, c.opens) << c.what;
  EXPECT_EQ(!door->closed, c.opens) << c.what;
  if (c.accelerates >= 0) {
    EXPECT_EQ(acceleratedShut, c.accelerates == 1) << c.what;
  }
  if (c.journey == Journey::Chase || c.journey == Journey::Hide) {
    EXPECT_EQ(enemy->state, S::Pursuit) << c.what;
  }
}

constexpr Journey W = Journey::Walk;
constexpr Journey C = Journey::Chase;
constexpr Journey H = Journey::Hide;

INSTANTIATE_TEST_SUITE_P(
    Table, OpenDecisionTest,
    ::testing::Values(
        PassCase{"walk, player in the doorway unseen", W, true, false, 2.0f, false, true, -1},
        PassCase{"walk, player in the doorway seen", W, true, true, 2.0f, false, false, 0},
        PassCase{"walk, closed for him, player in the doorway unseen", W, true, false, 2.0f, true, true, -1},
        PassCase{"walk, closed for him, player in the doorway seen", W, true, true, 2.0f, true, false, 0},
        PassCase{"walk, nobody there", W, false, false, 2.5f, false, true, -1},
        PassCase{"walk, player seen near", W, false, true, 2.5f, false, false, 0},
        PassCase{"walk, player seen far", W, false, true, 6.0f, false, true, -1},
        PassCase{"walk, closed for him, player unseen near", W, false, false, 2.5f, true, false, 0},
        PassCase{"walk, closed for him, player seen near", W, false, true, 2.5f, true, false, 0},
        PassCase{"walk, closed for him, player unseen far", W, false, false, 6.0f, true, true, -1},
        PassCase{"chase, player in the doorway unseen", C, true, false, 2.0f, false, true, -1},
        PassCase{"chase, player in the doorway seen", C, true, true, 2.0f, false, false, 0},
        PassCase{"chase, closed for him, player in the doorway seen", C, true, true, 2.0f, true, false, 0},
        PassCase{"chase, player seen near", C, false, true, 2.5f, false, false, 1},
        PassCase{"chase, player seen far", C, false, true, 6.0f, false, true, -1},
        PassCase{"chase, player unseen near", C, false, false, 2.5f, false, true, -1},
        PassCase{"chase, closed for him, player seen near", C, false, true, 2.5f, true, true, -1},
        PassCase{"chase, closed for him, player unseen near", C, false, false, 2.5f, true, true, -1},
        PassCase{"chase, locked, player seen near", C, false, true, 2.5f, false, false, 1, true},
        PassCase{"approach, player in the doorway unseen", H, true, false, 2.0f, false, true, -1},
        PassCase{"approach, player in the doorway seen", H, true, true, 2.0f, false, false, 0},
        PassCase{"approach, player seen near", H, false, true, 2.5f, false, true, -1},
        PassCase{"approach, closed for him, player unseen near", H, false, false, 2.5f, true, true, -1},
        PassCase{"approach, locked, player seen near", H, false, true, 2.5f, false, false, 1, true},
        PassCase{"approach, locked, player unseen near", H, false, false, 2.5f, false, false, 0, true},
        PassCase{"approach, locked, player seen far", H, false, true, 6.0f, false, true, -1, true},
        PassCase{"walk, locked, nobody there", W, false, false, 2.5f, false, true, -1, true}));

// The doorway as the town's triggers mark it: the plane of the door's object, as wide as the
// trigger's box. His way north either crosses it or runs alongside, inside the trigger.
struct BesideCase {
  const char* what;
  float doorX;  // the doorway's hinge, west of his way north (x = 0) by this much
  bool opens;
};
void PrintTo(const BesideCase& c, std::ostream* os) { *os << c.what; }

class BesideTest : public PassageTest, public ::testing::WithParamInterface<BesideCase> {};

TEST_P(BesideTest, OnlyAShutDoorHisWayCrossesIsOpened) {
  const BesideCase& c = GetParam();
  SetOff(Journey::Walk);
  // Turned a quarter, the doorway runs north-south beside him (or across his way).
  const glm::vec3 hinge = EnemyAt() + glm::vec3(c.doorX, 0, 1);
  DoorController* door = Door(false, false, hinge);
  door->transform->SetRotation(glm::angleAxis(glm::radians(c.opens ? 0.0f : 90.0f), glm::vec3(0, 1, 0)));
  trigger->transform->SetPosition(door->transform->Position());
  trigger->transform->SetRotation(door->transform->Rotation());
  auto* box = trigger->gameObject->AddComponent<hw::BoxCollider>();
  box->size = {1.2f, 2.1f, 1.6f};
  box->center = {0.5f, 1.05f, 0.0f};
  Frames(1);
  PlacePlayer(EnemyAt() + glm::vec3(6, 0, 0));
  EnterDoor(door, false);
  Seconds(2.0f);
  EXPECT_EQ(enemy->doorsOpened > 0, c.opens) << c.what;
  EXPECT_EQ(!door->closed, c.opens) << c.what;
  if (!c.opens) {
    EXPECT_FALSE(enemy->braking) << c.what << ": he walks on";
    EXPECT_GT(EnemyAt().z, hinge.z + 1.0f) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BesideTest,
                         ::testing::Values(BesideCase{"the doorway across his way", -0.5f, true},
                                           BesideCase{"a doorway beside his way", -0.6f, false}));

TEST_F(PassageTest, ApproachTriesADoorHeCannotOpenAndWaitsAtIt) {
  // Locked and closed for him: only the approach to a hiding place has no rule for it; he
  // tries it once and waits there (a later transition frees him).
  SetOff(Journey::Hide);
  DoorController* door = Door(true, true, EnemyAt() + glm::vec3(0, 0, 1));
  Frames(1);
  PlacePlayer(EnemyAt() + glm::vec3(6, 0, 0));
  eyes->objectOnTarget = nullptr;
  EnterDoor(door, false);
  Seconds(3.0f);
  EXPECT_EQ(enemy->doorsOpened, 1) << "one try, no second open-door task";
  EXPECT_TRUE(door->closed);
  EXPECT_TRUE(enemy->interactWithDoor);
  EXPECT_EQ(enemy->state, S::Pursuit);
}

struct BrakeCase {
  const char* what;
  Journey journey;
  float brakingSpeed;
  float target;  // the pace he speeds up to once the door is open
};
void PrintTo(const BrakeCase& c, std::ostream* os) { *os << c.what; }

class BrakeAccelTest : public PassageTest, public ::testing::WithParamInterface<BrakeCase> {};

TEST_P(BrakeAccelTest, BrakesToAStandstillOpensSpeedsUpAndShutsTheDoorBehind) {
  const BrakeCase& c = GetParam();
  SetOff(c.journey);
  enemy->brakingSpeed = c.brakingSpeed;
  DoorController* door = Door(false, false, EnemyAt() + glm::vec3(0, 0, 1));
  Frames(1);
  See(false);
  const float before = enemy->agent->speed;
  ASSERT_GT(before, 0.0f);
  EnterDoor(door, false);
  Frames(1);
  ASSERT_TRUE(enemy->braking);
  // Braking: the pace falls by brakingSpeed a second, for at most about a second.
  float last = enemy->agent->speed;
  EXPECT_LT(last, before);
  int frames = 1;
  while (enemy->braking && frames < 120) {
    Frames(1);
    ++frames;
    EXPECT_LE(enemy->agent->speed, last) << c.what;
    last = enemy->agent->speed;
  }
  EXPECT_FALSE(enemy->braking) << c.what;
  EXPECT_LE(frames, 63) << c.what << ": braking ends after about a second";
  EXPECT_EQ(enemy->agent->speed, 0.0f) << c.what;
  EXPECT_EQ(enemy->animator->GetFloat("Forward"), 0.0f) << c.what;
  // The door opens, then he speeds up to exactly the journey's pace.
  bool accelerated = false;
  for (int i = 0; i < 240 && !(accelerated && !enemy->acceleration); ++i) {
    Frames(1);
    if (enemy->acceleration) {
      accelerated = true;
      EXPECT_FALSE(door->closed) << c.what << ": not before the door is open";
    }
  }
  ASSERT_TRUE(accelerated) << c.what;
  EXPECT_EQ(enemy->agent->speed, c.target) << c.what;
  EXPECT_FALSE(enemy->interactWithDoor) << c.what;
  // Past it: leaving the trigger shuts the door behind him.
  LeaveDoor();
  Seconds(1.5f);
  EXPECT_TRUE(door->closed) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Paces, BrakeAccelTest,
                         ::testing::Values(BrakeCase{"walk", Journey::Walk, 1.0f, 1.0f},
                                           BrakeCase{"walk, slow brakes", Journey::Walk, 0.25f, 1.0f},
                                           BrakeCase{"run", Journey::Run, 1.0f, 1.0f},
                                           BrakeCase{"chase", Journey::Chase, 1.0f, 2.0f},
                                           BrakeCase{"chase, slow brakes", Journey::Chase, 0.3f, 2.0f}));

TEST_F(PassageTest, WhileBrakingHeNeitherStepsNorArrives) {
  // His walk ends 1 m ahead, right beyond the door: braking holds the arrival check back.
  Yard({0, 0, -10}, {0, 0, 12});
  Seconds(0.2f);
  enemy->StopCurrentRunNextCor(S::WalkToPoint, {0, 0, -8.2f}, false);
  Frames(2);
  DoorController* door = Door(false, false, EnemyAt() + glm::vec3(0, 0, 0.5f));
  Frames(1);
  EnterDoor(door, false);
  Frames(1);
  ASSERT_TRUE(enemy->braking);
  const int arrivals = enemy->arrivals;
  const glm::vec3 stoodAt = EnemyAt();
  while (enemy->braking) {
    EXPECT_EQ(enemy->arrivals, arrivals);
    EXPECT_EQ(enemy->state, S::WalkToPoint);
    EXPECT_LT(glm::distance(EnemyAt(), stoodAt), 1e-4f) << "no step while braking";
    Frames(1);
  }
}

TEST_F(PassageTest, WalkEndsWithinThreeQuartersOfAMetreOfItsPoint) {
  Yard({0, 0, -10}, {0, 0, 12});
  Seconds(0.2f);
  enemy->agent->stoppingDistance = 0.0f;
  enemy->StopCurrentRunNextCor(S::WalkToPoint, {0, 0, -6}, false);
  glm::vec3 last = EnemyAt();
  for (int i = 0; i < 900 && enemy->state == S::WalkToPoint; ++i) {
    last = EnemyAt();
    Frames(1);
  }
  ASSERT_EQ(enemy->state, S::Wait);
  EXPECT_EQ(enemy->arrivals, 1);
  const float left = glm::distance(last, glm::vec3(0, 0, -6));
  EXPECT_LE(left, 0.8f);
  EXPECT_GT(left, 0.6f) << "he stops short instead of walking onto the point";
}

TEST_F(PassageTest, DoorHeMayNotPassSendsHimToANewPatrolPointAboutEveryOneAndAHalfSeconds) {
  SetOff(Journey::Walk);
  DoorController* door = Door(true, true, EnemyAt() + glm::vec3(0, 0, 1));
  Frames(1);
  EnterDoor(door, false);
  Frames(1);
  EXPECT_EQ(enemy->doorReroutes, 1) << "at once";
  auto isPatrolPoint = [&](const glm::vec3& p) {
    for (hw::Transform* t : *points->navPoints)
      if (glm::distance(t->Position(), p) < 1e-3f) return true;
    return false;
  };
  EXPECT_TRUE(isPatrolPoint(enemy->walkDestination));
  EXPECT_NEAR(glm::distance(enemy->agent->Destination(), enemy->walkDestination), 0.0f, 0.3f);
  Seconds(1.4f);
  EXPECT_EQ(enemy->doorReroutes, 1);
  Seconds(0.2f);
  EXPECT_EQ(enemy->doorReroutes, 2);
  Seconds(3.0f);
  EXPECT_EQ(enemy->doorReroutes, 4);
  EXPECT_FALSE(enemy->braking) << "he never brakes for it";
  EXPECT_EQ(enemy->doorsOpened, 0);
  EXPECT_TRUE(door->closed);
  EXPECT_EQ(enemy->state, S::WalkToPoint);
  // Out of the trigger, the timer starts over and nothing more happens.
  LeaveDoor();
  Seconds(3.0f);
  EXPECT_EQ(enemy->doorReroutes, 4);
}

struct StepCase {
  const char* what;
  Journey journey;
  bool withDriver;  // without it he does not move
  double minGap;    // seconds between two footsteps at least
  int fewest, most; // footsteps in 3 s
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.what; }

class FootstepTest : public ChaseTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FootstepTest, FootstepsFollowThePaceAndNeedMovement) {
  const StepCase& c = GetParam();
  Yard({0, 0, -12}, {0, 0, 12}, c.withDriver);
  Seconds(0.2f);
  if (c.journey == Journey::Chase) {
    StartChase();
    See(false);
    PlacePlayer({10, 0, 12});
  } else {
    enemy->StopCurrentRunNextCor(c.journey == Journey::Run ? S::RunToPoint : S::WalkToPoint, {0, 0, 12}, false);
  }
  Seconds(0.5f);
  const size_t start = Footsteps();
  size_t last = start;
  double lastAt = -1.0, gap = 1e9;
  for (int i = 0; i < 180; ++i) {
    Frames(1);
    if (Footsteps() != last) {
      EXPECT_EQ(Footsteps(), last + 1) << c.what << ": one at a time";
      if (lastAt >= 0.0) gap = std::min(gap, hw::Time::time - lastAt);
      lastAt = hw::Time::time;
      last = Footsteps();
      if (c.withDriver) {
        EXPECT_GT(enemy->calc_speed, 0.25f) << c.what;
      }
    }
  }
  const int steps = int(Footsteps() - start);
  EXPECT_GE(steps, c.fewest) << c.what;
  EXPECT_LE(steps, c.most) << c.what;
  if (steps > 1) {
    EXPECT_GE(gap, c.minGap - 1e-6) << c.what;
  }
  EXPECT_NE(enemy->state, S::Wait) << c.what << ": still on his way";
}

INSTANTIATE_TEST_SUITE_P(Paces, FootstepTest,
                         ::testing::Values(StepCase{"walking", Journey::Walk, true, 0.5, 4, 6},
                                           StepCase{"running", Journey::Run, true, 0.25, 9, 12},
                                           StepCase{"chasing", Journey::Chase, true, 0.25, 9, 12},
                                           StepCase{"walking on the spot", Journey::Walk, false, 0.5, 0, 0}));

}  // namespace
}  // namespace hwtest

namespace hwtest {
namespace {

// A loop (at a door he opens and is led away from, over and over) keeps him fast, so only the
// way left tells that he gets nowhere: 30 s without coming closer ends the journey.
struct LoopCase {
  const char* what;
  bool chase;
};
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.what; }

class LoopTest : public ChaseTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopTest, ThirtySecondsWithoutComingCloserEndInAWait) {
  const LoopCase& c = GetParam();
  Yard({0, 0, -10}, {0, 0, 10});
  Seconds(0.2f);
  if (c.chase) {
    StartChase();
    See(false);
    PlacePlayer({12, 0, 12});
  } else {
    enemy->StopCurrentRunNextCor(S::WalkToPoint, {0, 0, 10}, true);
  }
  const S going = c.chase ? S::Pursuit : S::WalkToPoint;
  // Whenever he has made 2 m he is back at the start.
  auto loopFor = [&](float seconds) {
    for (int i = 0, n = int(seconds * 60.0f); i < n && enemy->state == going; ++i) {
      if (EnemyAt().z > -8.0f) enemy->transform->SetPosition({0, 0, -10});
      Frames(1);
    }
  };
  loopFor(29.0f);
  ASSERT_EQ(enemy->state, going) << c.what << ": still on his way";
  EXPECT_GT(enemy->avgSpeedBy_N_Frames, 0.35f) << "too fast for the speed watchdog";
  EXPECT_FALSE(enemy->resetStarted);
  loopFor(4.0f);
  EXPECT_EQ(enemy->state, S::Wait) << c.what;
  EXPECT_EQ(enemy->progressResets, 1) << c.what;
  EXPECT_FLOAT_EQ(enemy->character()->moveSpeedMultiplier, 1.0f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Journeys, LoopTest,
                         ::testing::Values(LoopCase{"a walk", false}, LoopCase{"a chase", true}));

TEST_F(ChaseTest, AWalkThatKeepsComingCloserIsNeverCountedAsNoProgress) {
  // A long, slow walk (0.38 m/s, just above the speed watchdog's pace), every step closer.
  Yard({-12, 0, -12}, {0, 0, 14});
  Seconds(0.2f);
  enemy->walkForward = 0.35f;
  enemy->StopCurrentRunNextCor(S::WalkToPoint, {12, 0, 12}, true);
  const glm::vec3 from = EnemyAt();
  Seconds(29.0f);
  ASSERT_EQ(enemy->state, S::WalkToPoint);
  EXPECT_GT(glm::distance(from, EnemyAt()), 8.0f) << "he does come closer";
  Seconds(16.0f);
  EXPECT_EQ(enemy->state, S::WalkToPoint) << "45 s on, still on his way";
  EXPECT_EQ(enemy->progressResets, 0);
}

}  // namespace
}  // namespace hwtest
