// Patrol points, their sets and order; the path length; the radar colour.
#include "EnemyFixture.h"

#include <algorithm>
#include <set>

#include "game/enemy/RadarController.h"

namespace hwtest {
namespace {

std::vector<std::string> Names(const std::vector<hw::Transform*>& v) {
  std::vector<std::string> n;
  for (auto* t : v) n.push_back(t->gameObject->name);
  return n;
}

TEST_F(EnemyTest, PointsSortInNumericOrderByNameLengthThenName) {
  std::vector<hw::Transform*> in;
  for (const char* n : {"10", "2", "b", "1", "a", "100", "11"}) in.push_back(hw::GameObject::Create(n)->transform);
  EXPECT_EQ(Names(NeighborPoints::Sorted(in)), (std::vector<std::string>{"1", "2", "a", "b", "10", "11", "100"}));
}

TEST_F(EnemyTest, StartSetLeavesOutTheBasementAndRespawnIsTheFirstPoint) {
  NeighborPoints* p = Points({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {{0, -3, 0}, {1, -3, 0}});
  Frames(1);
  EXPECT_EQ(Names(*p->navPoints), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(Names(*p->basementPoints), (std::vector<std::string>{"3", "4"}));
  ASSERT_NE(p->respawnPoint, nullptr);
  EXPECT_EQ(p->respawnPoint->gameObject->name, "0");
  EXPECT_EQ(p->startDefaultPoints, p->navPoints) << "the same list, not a copy";
}

TEST_F(EnemyTest, BasementPointsJoinWhileThePlayerIsBelowAndLeaveWithHim) {
  NeighborPoints* p = Points({{1, 0, 0}, {2, 0, 0}}, {{0, -3, 0}});
  Frames(1);
  p->EnterToBasement();
  EXPECT_EQ(Names(*p->navPoints), (std::vector<std::string>{"0", "1", "2"}));
  p->EnterToBasement();
  EXPECT_EQ(p->navPoints->size(), 4u) << "entering twice appends twice";
  // The first in-place append went into the start-up list as well.
  EXPECT_EQ(p->startDefaultPoints->size(), 3u);
  p->ExitFromBasement();
  EXPECT_EQ(Names(*p->navPoints), (std::vector<std::string>{"0", "1"})) << "every copy leaves";
  // With the player below, points are drawn from the basement too.
  p->EnterToBasement();
  std::set<std::string> drawn;
  for (int i = 0; i < 200; ++i) {
    p->NextPoint();
    drawn.insert(p->currentPoint->gameObject->name);
  }
  EXPECT_TRUE(drawn.count("2")) << "the basement point is drawn";
}

TEST_F(EnemyTest, NextPointDrawsEveryPointAndMovesTheMarker) {
  NeighborPoints* p = Points({{1, 0, 0}, {2, 0, 0}, {3, 0, 5}});
  Frames(1);
  std::set<hw::Transform*> seen;
  for (int i = 0; i < 300; ++i) {
    const glm::vec3 at = p->NextPoint();
    ASSERT_NE(p->currentPoint, nullptr);
    EXPECT_EQ(at, p->currentPoint->Position());
    EXPECT_EQ(p->target->Position(), at);
    seen.insert(p->currentPoint);
  }
  EXPECT_EQ(seen.size(), 3u);
}

class PathTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    Floor(10.0f);
    // A wall across z = 0 with a gap at the far right: the walk goes round it.
    geometry.AddBox({-1.5f, 1.25f, 0}, {17.0f, 2.5f, 0.2f});
    Bake();
    e = Enemy({0, 0, -3});
    Frames(2);
    calc = std::make_unique<CalcNavMeshPathLength>(e->agent);
  }
  AI_Enemy_Controller* e = nullptr;
  std::unique_ptr<CalcNavMeshPathLength> calc;
};

TEST_F(PathTest, CompletePathIsTheWalkAroundTheWall) {
  const glm::vec3 to{0, 0, 3};
  ASSERT_TRUE(calc->IsPathComplete(to));
  const float len = calc->CalcPathLength(to);
  // Round the wall's end near x = 7: well over the straight 6 m, under the box's outline.
  EXPECT_GT(len, 2.0f * glm::length(glm::vec2(7.0f, 3.0f)) - 0.5f);
  EXPECT_LT(len, 2.0f * glm::length(glm::vec2(7.6f, 3.0f)) + 1.0f);
}

TEST_F(PathTest, PartialPathCountsAsTheStraightLine) {
  const glm::vec3 off{0, 0, 14};  // beyond the floor's edge
  EXPECT_FALSE(calc->IsPathComplete(off));
  EXPECT_FLOAT_EQ(calc->CalcPathLength(off), glm::distance(e->transform->Position(), off));
}

TEST(RadarColour, ByWalkingDistance) {
  const glm::vec4 start{0.2f, 0.9f, 0.4f, 0.8f};
  const glm::vec4 now{0.5f, 0.5f, 0.7f, 0.6f};
  struct {
    float d;
    glm::vec4 expect;
  } cases[] = {
      {31.0f, start},                       // beyond 30 m: the start colour
      {30.0f, {0.0f, 1.0f, 0.7f, 0.6f}},    // green; blue and alpha stay
      {22.5f, {0.5f, 1.0f, 0.7f, 0.6f}},    // green turning yellow
      {15.0f, {1.0f, 1.0f, 0.7f, 0.6f}},    // pure yellow
      {7.5f, {1.0f, 0.5f, 0.7f, 0.6f}},     // yellow turning red
      {0.0f, {1.0f, 0.0f, 0.7f, 0.6f}},     // pure red
  };
  for (auto& c : cases) {
    const glm::vec4 got = RadarController::ColorByDistance(c.d, now, start);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expect[i], 1e-5f) << "d " << c.d << " channel " << i;
  }
}

TEST(RadarBearing, SignFollowsTheHolderUp) {
  const glm::vec3 f{0, 0, 1}, up{0, 1, 0};
  EXPECT_NEAR(RadarController::SignedBearing(f, up, {1, 0, 1}), 45.0f, 1e-3f);
  EXPECT_NEAR(RadarController::SignedBearing(f, up, {-1, 0, 1}), -45.0f, 1e-3f);
  EXPECT_NEAR(RadarController::SignedBearing(f, up, {0, 0, -1}), 180.0f, 1e-3f) << "straight behind counts as positive";
}

}  // namespace
}  // namespace hwtest
