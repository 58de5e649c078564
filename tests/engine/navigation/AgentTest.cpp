// Agents: following a path, stopping within the stopping distance, turning, external movers.
#include "NavFixture.h"

#include "engine/scene/Transform.h"
#include "engine/system/DebugDraw.h"

namespace hwtest {
namespace {

class AgentTest : public NavTest {
 protected:
  void SetUp() override {
    NavTest::SetUp();
    Floor();
    geometry.AddBox({-2, 1, 0}, {16, 2, 0.4f});  // x -10..6: the way round is at the +x end
    Bake();
  }
  hw::NavMeshAgent* Agent(glm::vec3 at) {
    hw::GameObject* g = hw::GameObject::Create("Agent");
    g->transform->SetPosition(at);
    auto* a = g->AddComponent<hw::NavMeshAgent>();
    a->radius = 0.3f;
    a->speed = 2.0f;
    a->acceleration = 8.0f;
    a->angularSpeed = 360.0f;
    return a;
  }
};

TEST_F(AgentTest, ArrivesWithinItsStoppingDistanceAlongThePath) {
  hw::NavMeshAgent* a = Agent({-5, 0, -5});
  a->stoppingDistance = 0.5f;
  glm::vec3 goal(-5, 0, 5);
  ASSERT_TRUE(a->SetDestination(goal));
  EXPECT_TRUE(a->HasPath());
  EXPECT_EQ(a->PathStatus(), hw::NavMeshPathStatus::PathComplete);
  EXPECT_GT(a->RemainingDistance(), 10.0f);           // round the wall, not through it
  EXPECT_GT(glm::length(a->DesiredVelocity()), 1.9f);  // wants full speed at once
  float maxX = -100.0f, lastRemaining = a->RemainingDistance();
  bool neverBack = true;
  for (int i = 0; i < 60 * 20; ++i) {
    world.Step(1.0f / 60.0f);
    glm::vec3 p = a->transform->Position();
    maxX = std::max(maxX, p.x);
    EXPECT_LE(glm::length(a->Velocity()), a->speed + 0.05f);
    if (a->RemainingDistance() > lastRemaining + 0.05f) neverBack = false;
    lastRemaining = a->RemainingDistance();
    ASSERT_FALSE(std::fabs(p.z) < 0.45f && p.x < 6.0f) << "walked through the wall at " << p.x;
  }
  EXPECT_TRUE(neverBack);
  EXPECT_GT(maxX, 6.0f);
  float d = glm::distance(a->transform->Position(), goal);
  EXPECT_LE(d, 0.5f + 0.05f);
  EXPECT_GT(d, 0.3f);  // it stopped short, as asked
  EXPECT_LE(a->RemainingDistance(), 0.55f);
  EXPECT_NEAR(glm::length(a->Velocity()), 0.0f, 0.01f);
  EXPECT_NEAR(glm::length(a->DesiredVelocity()), 0.0f, 1e-4);
}

TEST_F(AgentTest, TurnsAtItsAngularSpeed) {
  hw::NavMeshAgent* a = Agent({0, 0, -5});
  a->angularSpeed = 90.0f;
  a->acceleration = 100.0f;
  a->transform->SetEulerAngles({0, 0, 0});  // facing +z
  ASSERT_TRUE(a->SetDestination({-8, 0, -5}));  // to its left, along -x
  world.Step(0.1f);
  float yaw = Yaw(a->transform);
  EXPECT_NEAR(yaw, -9.0f, 0.5f);  // 90 degrees per second for 0.1 s, turning left
  Frames(20, 0.1f);
  EXPECT_NEAR(Yaw(a->transform), -90.0f, 1.0f);
}

TEST_F(AgentTest, DesiredVelocityCanDriveAnotherMover) {
  hw::NavMeshAgent* a = Agent({-5, 0, -5});
  a->updatePosition = false;
  a->updateRotation = false;
  a->stoppingDistance = 0.3f;
  glm::vec3 goal(-5, 0, 5);
  ASSERT_TRUE(a->SetDestination(goal));
  glm::vec3 facing = a->transform->Forward();
  for (int i = 0; i < 60 * 20; ++i) {
    glm::vec3 v = a->DesiredVelocity();
    // The locomotion driver: moves the body itself, at its own pace.
    a->transform->SetPosition(a->transform->Position() + v * 0.8f * (1.0f / 60.0f));
    world.Step(1.0f / 60.0f);
  }
  EXPECT_LE(glm::distance(a->transform->Position(), goal), 0.35f);
  EXPECT_NEAR(glm::length(a->Velocity()), 0.0f, 0.01f);  // measured from the driver's moves
  EXPECT_EQ(a->transform->Forward(), facing);             // never turned
}

TEST_F(AgentTest, ResetWarpAndDisable) {
  hw::NavMeshAgent* a = Agent({-5, 0, -5});
  ASSERT_TRUE(a->SetDestination({-5, 0, 5}));
  Frames(30);
  a->ResetPath();
  EXPECT_FALSE(a->HasPath());
  EXPECT_EQ(a->RemainingDistance(), 0.0f);
  glm::vec3 p = a->transform->Position();
  Frames(30);
  EXPECT_LT(glm::distance(a->transform->Position(), p), 0.3f);  // braking from 2 m/s at 8 m/s², then still
  ASSERT_TRUE(a->Warp({3, 0.5f, 3}));
  EXPECT_NEAR(a->transform->Position().x, 3.0f, 0.01f);
  EXPECT_NEAR(a->transform->Position().y, 0.0f, 0.15f);
  EXPECT_FALSE(a->Warp({50, 0, 50}));
  ASSERT_TRUE(a->SetDestination({3, 0, 8}));
  a->SetEnabled(false);
  EXPECT_FALSE(a->HasPath());
  Frames(30);
  EXPECT_NEAR(a->transform->Position().z, 3.0f, 0.01f);
  EXPECT_FALSE(a->SetDestination({3, 0, 8}));
  a->SetEnabled(true);
  ASSERT_TRUE(a->SetDestination({3, 0, 8}));
  Frames(60 * 5);
  EXPECT_NEAR(a->transform->Position().z, 8.0f, 0.1f);
  // A fresh path from where it stands, its own left alone.
  hw::NavMeshPath path;
  ASSERT_TRUE(a->CalculatePath({-5, 0, -5}, path));
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathComplete);
  EXPECT_NEAR(path.corners.front().z, 8.0f, 0.1f);
}

TEST_F(AgentTest, ReplansWhenADoorOpens) {
  // Close the way round with an obstacle; the agent heads for the nearest point, then goes
  // through once it is lifted.
  hw::GameObject* door = hw::GameObject::Create("Door");
  door->transform->SetPosition({8, 1, 0});
  auto* ob = door->AddComponent<hw::NavMeshObstacle>();
  ob->size = {4.2f, 2, 0.4f};
  Frames(1);
  hw::NavMeshAgent* a = Agent({-5, 0, -5});
  ASSERT_TRUE(a->SetDestination({-5, 0, 5}));
  EXPECT_EQ(a->PathStatus(), hw::NavMeshPathStatus::PathPartial);
  Frames(60 * 3);
  ob->SetEnabled(false);
  Frames(60 * 15);
  EXPECT_EQ(a->PathStatus(), hw::NavMeshPathStatus::PathComplete);
  EXPECT_LT(glm::distance(a->transform->Position(), glm::vec3(-5, 0, 5)), 0.2f);
}

TEST_F(AgentTest, DebugDrawingShowsMeshPathsAndObstacles) {
  hw::GameObject* door = hw::GameObject::Create("Door");
  door->transform->SetPosition({8, 1, 0});
  door->AddComponent<hw::NavMeshObstacle>()->size = {1, 2, 0.2f};
  hw::NavMeshAgent* a = Agent({-5, 0, -5});
  ASSERT_TRUE(a->SetDestination({-5, 0, 5}));
  auto count = [](const glm::vec4& colour) {
    int n = 0;
    for (auto& l : hw::DebugDraw::Lines()) n += l.color == colour;
    return n;
  };
  hw::DebugDraw::Lines().clear();
  Frames(1);
  EXPECT_TRUE(hw::DebugDraw::Lines().empty());  // off by default
  hw::DebugDraw::enabled = true;
  Frames(1);
  const glm::vec4 mesh(0.2f, 0.7f, 1.0f, 0.6f), path(1.0f, 0.9f, 0.1f, 1.0f), obstacle(1.0f, 0.2f, 0.2f, 1.0f);
  EXPECT_GT(count(mesh), 20);
  EXPECT_EQ(count(path), int(a->PathCorners().size()));
  EXPECT_EQ(count(obstacle), 12);
  hw::DebugDraw::enabled = false;
  hw::DebugDraw::Lines().clear();
}

}  // namespace
}  // namespace hwtest

namespace hwtest {
namespace {

// Leaves an agent and a carving obstacle behind when it goes, with a spawner of its own, so
// that the unloading scene lets the last ones go without their hooks.
struct NavSpawner : hw::Component {
  void OnDestroyed() override {
    hw::GameObject* g = hw::GameObject::Create("Leftover");
    g->transform->SetPosition({3, 0, -3});
    g->AddComponent<hw::NavMeshAgent>()->SetDestination({3, 0, 3});
    auto* leaf = hw::GameObject::Create("LeftoverLeaf");
    leaf->transform->SetPosition({0, 1, -6});
    leaf->AddComponent<hw::NavMeshObstacle>()->size = {2, 2, 2};
    g->AddComponent<NavSpawner>();
  }
};

TEST_F(AgentTest, AgentsAndObstaclesLeftByAnUnloadingSceneLeaveTheModule) {
  hw::Scene& level = world.CreateScene("Level");
  hw::GameObject::Create("Spawner")->AddComponent<NavSpawner>();
  Frames(2);
  world.UnloadScene(level);
  hw::NavMeshAgent* a = Agent({-5, 0, -5});  // back in the first scene
  ASSERT_TRUE(a->SetDestination({-5, 0, 5}));
  Frames(30);  // the frame walks the agents and obstacles: none of the freed ones
  EXPECT_LT(a->RemainingDistance(), 25.0f);
  hw::NavMeshPath path;
  ASSERT_TRUE(hw::NavMesh::CalculatePath({0, 0, -8}, {0, 0, -4}, path));
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathComplete);
  EXPECT_NEAR(hw::NavMesh::PathLength(path), 4.0f, 0.05f);  // straight: the leftover's carve went too
}

}  // namespace
}  // namespace hwtest
