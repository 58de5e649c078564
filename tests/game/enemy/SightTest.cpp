// The neighbour's sight: distance, view cone, the ray that must reach the player's body.
#include "PerceptionFixture.h"

#include "engine/sky/SkyController.h"
#include "engine/tasks/Event.h"

namespace hwtest {
namespace {

using S = EnemyState;

// The neighbour at the origin facing +Z, his eyes, and the player standing in the yard.
class SightTest : public PerceptionTest {
 protected:
  // Each box is a bottom centre and a size. Floor and boxes must exist before the bake, or the
  // navigation mesh would not take them into account. The closing frames let the eyes look, so a
  // test can ask Sees straight away.
  void Build(glm::vec3 playerAt, const std::vector<std::pair<glm::vec3, glm::vec3>>& boxes = {}) {
    Floor();
    for (auto& [at, size] : boxes) BoxStandingAt("Block", at, size);
    Bake();
    player = Player(playerAt);
    enemy = Enemy({0, 0, 0});
    // Sight alone: being seen starts no chase (which would widen the cone).
    enemy->playerDetectDisable = true;
    eyes = Eyes();
    Frames(2);
  }
  // Reads the result of the last look, so after changing the scene a test has to run a frame
  // before asking again.
  bool Sees() { return eyes->objectOnTarget == player->gameObject; }

  M_FPSController* player = nullptr;
  AI_Enemy_Controller* enemy = nullptr;
  EnemyRaycaster* eyes = nullptr;
};

TEST_F(SightTest, SeesThePlayerInFrontAndRemembersWhere) {
  Build({0, 0.05f, 10});
  EXPECT_TRUE(Sees());
  EXPECT_LT(glm::distance(eyes->lastSightPosition, player->transform->Position()), 0.01f);
  // Gone from view: nothing on target, and the place stays remembered.
  const glm::vec3 seen = eyes->lastSightPosition;
  player->transform->SetPosition({0, 0.05f, -10});
  Frames(2);
  EXPECT_EQ(eyes->objectOnTarget, nullptr);
  // Compared exactly: losing sight must leave the value untouched, not recompute it.
  EXPECT_EQ(eyes->lastSightPosition, seen);
}

// Does not use Build, whose two frames would let the first sighting pass before the subscription.
TEST_F(SightTest, TheEventComesBeforeThisFramesValues) {
  Floor();
  Bake();
  player = Player({0, 0.05f, 10});
  enemy = Enemy({0, 0, 0});
  eyes = Eyes();
  struct Seen {
    hw::GameObject* target;
    glm::vec3 where;
  };
  std::vector<Seen> calls;
  int owner = 0;
  EnemyRaycaster::playerOnTarget.Subscribe(hw::EventKey::Of(&owner, 0), [&] {
    calls.push_back({eyes->objectOnTarget, eyes->lastSightPosition});
  });
  Frames(3);
  // The callback refers to locals of this test, so it must be gone before they are.
  EnemyRaycaster::playerOnTarget.UnsubscribeAll(&owner);
  ASSERT_GE(calls.size(), 2u) << "raised on every frame he sees the player";
  EXPECT_EQ(calls[0].target, nullptr) << "the first sighting still reads the old values";
  // The event is raised before the fields are written, so a subscriber reads the previous frame's
  // values: still empty on the first call, the player on the second.
  EXPECT_EQ(calls[0].where, glm::vec3(0.0f));
  EXPECT_EQ(calls[1].target, player->gameObject);
}

TEST_F(SightTest, WallsBlockAndLayersOutsideTheMaskDoNot) {
  Build({0, 0.05f, 10}, {{{0, 0, 5}, {6, 3, 0.3f}}});
  EXPECT_FALSE(Sees()) << "behind a wall";
  hw::GameObject* wall = hw::GameObject::Find("Block");
  wall->layer = 3;
  wall->GetComponent<hw::BoxCollider>()->Refresh();
  // Every layer except 3, the one the wall was just moved to.
  eyes->layermask = ~hw::Physics::Layer(3);
  Frames(2);
  EXPECT_TRUE(Sees()) << "the ray does not see that layer";
}

TEST_F(SightTest, EyesInsideHisOwnHeadStillSee) {
  Build({0, 0.05f, 10});
  hw::GameObject* head = hw::GameObject::Create("Head", enemy->transform);
  // The sphere reaches from 1.55 to 1.95 m and the capsule below from the ground to 1.8 m, so a
  // ray starting in his head begins inside his own colliders and must not stop there.
  head->transform->SetLocalPosition({0, 1.75f, 0});
  head->AddComponent<hw::SphereCollider>()->radius = 0.2f;
  hw::GameObject* body = enemy->gameObject;
  auto* capsule = body->AddComponent<hw::CapsuleCollider>();
  capsule->height = 1.8f;
  capsule->radius = 0.3f;
  capsule->center = {0, 0.9f, 0};
  Frames(2);
  EXPECT_TRUE(Sees());
}

TEST_F(SightTest, WhatThePlayerHoldsIsThePlayer) {
  Build({0, 0.05f, 10});
  // A box in the player's hands, right across the line from his eyes to the player's chest.
  hw::GameObject* held = hw::GameObject::Create("Held", player->transform);
  // Half a metre toward the neighbour and centred at 1.5 m, the height looked at on a standing
  // player. The ray meets this child first, and the hit must count as the player.
  held->transform->SetLocalPosition({0, 1.5f, -0.5f});
  held->AddComponent<hw::BoxCollider>()->size = {0.6f, 0.6f, 0.2f};
  Frames(2);
  EXPECT_TRUE(Sees());
}

struct ConeCase {
  const char* what;
  glm::vec3 at;
  S state;
  bool seen;
};

class ConeTest : public SightTest, public ::testing::WithParamInterface<ConeCase> {};

TEST_P(ConeTest, ViewCone) {
  const ConeCase& c = GetParam();
  Build(c.at);
  // A task left running could change the state that the next line sets by hand.
  enemy->StopAllTasks();
  enemy->state = c.state;
  Frames(1);
  EXPECT_EQ(Sees(), c.seen) << c.what;
}

// All the places are about 10 m away, so only the angle and the state decide. (9.4, 3.4) is about
// 70 degrees off his forward direction and (10, 0.9) about 85, so the edge of the ordinary cone
// lies between them; in a chase even the place behind him is seen.
INSTANTIATE_TEST_SUITE_P(
    Cone, ConeTest,
    ::testing::Values(ConeCase{"ahead", {0, 0.05f, 10}, S::Wait, true},
                      ConeCase{"70 degrees to the side", {9.4f, 0.05f, 3.4f}, S::Wait, true},
                      ConeCase{"85 degrees to the side", {10, 0.05f, 0.9f}, S::Wait, false},
                      ConeCase{"behind", {1, 0.05f, -10}, S::Wait, false},
                      ConeCase{"behind, during a chase", {1, 0.05f, -10}, S::Pursuit, true},
                      ConeCase{"to the side, during a chase", {10, 0.05f, 0.9f}, S::Pursuit, true}));

TEST_F(SightTest, ACrouchingPlayerIsLookedForLowDown) {
  // A low wall just in front of the player hides the lower target point only.
  Build({0, 0.05f, 10}, {{{0, 0, 9}, {4, 1.2f, 0.2f}}});
  EXPECT_TRUE(Sees()) << "standing: the ray passes over the wall to 1.5 m";
  // Only the flag changes, not the player's position, so the lower target height alone makes the
  // difference.
  player->crouch = true;
  Frames(1);
  EXPECT_FALSE(Sees()) << "crouched: the ray to 0.5 m hits the wall";
}

TEST_F(SightTest, AnUnreachablePlayerIsRememberedAtTheirLastPointOnTheMesh) {
  // Standing on a 1 m block he cannot climb.
  Build({0, 1.05f, 10}, {{{0, 0, 10}, {2, 1, 2}}});
  // A point unlike the player's own (0, 1.05, 10), so the check can tell which of the two was
  // remembered.
  player->lastPointOnNavMesh = {2, 0, 8};
  Frames(1);
  EXPECT_TRUE(Sees());
  EXPECT_EQ(eyes->lastSightPosition, glm::vec3(2, 0, 8));
}

TEST_F(SightTest, VisibleDistanceFollowsDayAndNight) {
  Build({0, 0.05f, 30});
  // Differs from the 50 m he starts with, so the later check shows that the day's value was really
  // applied.
  eyes->dayVisibleDist = 40.0f;
  EXPECT_TRUE(Sees()) << "50 m until the clock says otherwise";
  // The clock's first frame by day: dayStart.
  hw::GameObject* sky = hw::GameObject::Create("Sky");
  auto* s = sky->AddComponent<hw::SkyController>();
  s->hour = 12.0f;
  // The fixture starts with the day flag off and the hour is already noon, so the clock's first
  // frame is a change to day.
  sky->AddComponent<TimeNWeatherController>();
  Frames(2);
  EXPECT_FLOAT_EQ(eyes->detectMinDistance, 40.0f);
  EXPECT_TRUE(Sees());
  s->hour = 21.0f;
  Frames(2);
  EXPECT_FLOAT_EQ(eyes->detectMinDistance, 25.0f);
  EXPECT_FALSE(Sees()) << "30 m is too far at night";
  player->transform->SetPosition({0, 0.05f, 20});
  Frames(2);
  EXPECT_TRUE(Sees());
}

}  // namespace
}  // namespace hwtest
