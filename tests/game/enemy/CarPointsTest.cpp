// The arrival car's way points: their order, the stop and end points, the walk along them.
#include "EnemyFixture.h"

#include "game/car/AICarPoints.h"

namespace hwtest {
namespace {

std::vector<std::string> PointNames(const std::vector<hw::Transform*>& v) {
  std::vector<std::string> n;
  for (auto* t : v) n.push_back(t->gameObject->name);
  return n;
}

// The way's points, the last one nested one level down; the component is added after them,
// as a scene file makes it.
AICarPoints* Way(const std::vector<std::string>& names) {
  hw::GameObject* root = hw::GameObject::Create("AICarPoints");
  hw::Transform* parent = root->transform;
  for (size_t i = 0; i < names.size(); ++i) {
    hw::GameObject* g = hw::GameObject::Create(names[i], parent);
    if (i + 2 == names.size()) parent = g->transform;
  }
  return root->AddComponent<AICarPoints>();
}

TEST_F(EnemyTest, CarPointsAreEveryDescendantInNumericOrderWithTheStopAndEndByName) {
  AICarPoints* p = Way({"AICarTarget_10", "AICarTarget_3", "AICarTarget_1", "AICarTarget_5", "AICarTarget_2"});
  EXPECT_EQ(PointNames(p->carPoints), (std::vector<std::string>{"AICarTarget_1", "AICarTarget_2", "AICarTarget_3",
                                                                "AICarTarget_5", "AICarTarget_10"}));
  ASSERT_NE(p->CurrentWayPoint(), nullptr);
  EXPECT_EQ(p->CurrentWayPoint()->gameObject->name, "AICarTarget_1");
  ASSERT_NE(p->stopPoint, nullptr);
  EXPECT_EQ(p->stopPoint->gameObject->name, "AICarTarget_3");
  ASSERT_NE(p->destroyPoint, nullptr);
  EXPECT_EQ(p->destroyPoint->gameObject->name, "AICarTarget_5");
}

TEST_F(EnemyTest, CarPointsAdvanceOneAtATimeAndStayOnTheLast) {
  AICarPoints* p = Way({"AICarTarget_1", "AICarTarget_2", "AICarTarget_3"});
  const char* expected[] = {"AICarTarget_2", "AICarTarget_3", "AICarTarget_3", "AICarTarget_3"};
  for (const char* name : expected) {
    hw::Transform* t = p->nextWayPoint();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->gameObject->name, name);
    EXPECT_EQ(p->CurrentWayPoint(), t);
  }
  // No points at all: nothing to drive to, and asking for the next one is harmless.
  AICarPoints* empty = Way({});
  EXPECT_EQ(empty->CurrentWayPoint(), nullptr);
  EXPECT_EQ(empty->nextWayPoint(), nullptr);
  EXPECT_EQ(empty->stopPoint, nullptr);
}

}  // namespace
}  // namespace hwtest
