// Path queries: around walls, through doorways that close, over stairs, nearest points.
#include "NavFixture.h"

#include "engine/navigation/NavMeshModifier.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace hwtest {
namespace {

TEST_F(NavTest, PathGoesAroundAWall) {
  Floor();
  geometry.AddBox({0, 1, 0}, {10, 2, 0.4f});  // x -5..5
  Bake();
  hw::NavMeshPath path;
  ASSERT_TRUE(hw::NavMesh::CalculatePath({0, 0, -4}, {0, 0, 4}, path));
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathComplete);
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_NEAR(path.corners.front().z, -4.0f, 0.01f);
  EXPECT_NEAR(path.corners.back().z, 4.0f, 0.01f);
  bool around = false;
  for (auto& c : path.corners) around |= std::fabs(c.x) > 5.0f + 0.2f;  // past the wall's end and its clearance
  EXPECT_TRUE(around);
  float len = hw::NavMesh::PathLength(path);
  EXPECT_GT(len, 2 * std::sqrt(25.0f + 16.0f) - 0.1f);  // no shorter than going round the end
  EXPECT_LT(len, 2 * std::sqrt(5.5f * 5.5f + 16.0f) + 0.5f);
}

TEST_F(NavTest, PathThroughADoorwayFollowsTheDoor) {
  Floor();
  WallWithDoorway();
  Bake();
  hw::NavMeshPath path;
  ASSERT_TRUE(hw::NavMesh::CalculatePath({0, 0, -4}, {0, 0, 4}, path));
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathComplete);
  EXPECT_NEAR(hw::NavMesh::PathLength(path), 8.0f, 0.05f);  // straight through

  // A door leaf hinged at x = -0.7, filling the doorway when closed.
  hw::GameObject* hinge = hw::GameObject::Create("Door");
  hinge->transform->SetPosition({-0.7f, 0, 0});
  hw::GameObject* leaf = hw::GameObject::Create("Leaf", hinge->transform);
  leaf->transform->SetLocalPosition({0.7f, 1.0f, 0});
  auto* obstacle = leaf->AddComponent<hw::NavMeshObstacle>();
  obstacle->size = {1.4f, 2.0f, 0.06f};
  Frames(1);
  EXPECT_TRUE(obstacle->IsCarving());
  ASSERT_TRUE(hw::NavMesh::CalculatePath({0, 0, -4}, {0, 0, 4}, path));
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathPartial);
  EXPECT_LT(path.corners.back().z, 0.0f);  // it ends on this side of the closed door

  // Swung open into the room beyond: the carve follows within a frame.
  hinge->transform->SetEulerAngles({0, -90, 0});
  Frames(1);
  ASSERT_TRUE(hw::NavMesh::CalculatePath({0, 0, -4}, {0, 0, 4}, path));
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathComplete);

  // Closed again, then its obstacle switched off (a door the enemy may open).
  hinge->transform->SetEulerAngles({0, 0, 0});
  Frames(1);
  ASSERT_TRUE(hw::NavMesh::CalculatePath({0, 0, -4}, {0, 0, 4}, path));
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathPartial);
  obstacle->SetEnabled(false);
  Frames(1);
  ASSERT_TRUE(hw::NavMesh::CalculatePath({0, 0, -4}, {0, 0, 4}, path));
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathComplete);
  obstacle->SetEnabled(true);
  nav->UpdateObstacles();  // no frame needed when asked
  ASSERT_TRUE(hw::NavMesh::CalculatePath({0, 0, -4}, {0, 0, 4}, path));
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathPartial);
}

TEST_F(NavTest, StairsLeadDownToABasement) {
  // Ground floor at y = 0 with a stairwell hole over x 2..4, z -2..4; basement floor at y = -3.
  geometry.AddBox({-4, -0.1f, 0}, {12, 0.2f, 20});     // x -10..2
  geometry.AddBox({7, -0.1f, 0}, {6, 0.2f, 20});       // x 4..10
  geometry.AddBox({3, -0.1f, -6}, {2, 0.2f, 8});       // z -10..-2
  geometry.AddBox({3, -0.1f, 7}, {2, 0.2f, 6});        // z 4..10
  geometry.AddBox({0, -3.1f, 0}, {20, 0.2f, 20});      // the basement floor
  for (int i = 0; i < 12; ++i) {                       // 12 steps of 0.25 m up to the ground floor
    float top = -3.0f + 0.25f * float(i + 1);
    float z = 3.7f - 0.5f * float(i);                  // climbing towards -z
    geometry.AddBox({3, (top - 3.0f) * 0.5f, z}, {2, top + 3.0f, 0.5f});
  }
  Bake();
  hw::NavMeshPath path;
  ASSERT_TRUE(hw::NavMesh::CalculatePath({-5, -3, 5}, {-5, 0, -5}, path));
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathComplete);
  EXPECT_NEAR(path.corners.front().y, -3.0f, 0.2f);
  EXPECT_NEAR(path.corners.back().y, 0.0f, 0.2f);
  bool viaStairs = false;
  for (auto& c : path.corners) viaStairs |= c.x > 1.5f && c.x < 4.5f;
  EXPECT_TRUE(viaStairs);
  // Standing in the basement under the ground floor maps to the basement, not the floor above.
  hw::NavMeshHit hit;
  ASSERT_TRUE(hw::NavMesh::SamplePosition({-5, -2.5f, 5}, hit, 1.0f));
  EXPECT_NEAR(hit.position.y, -3.0f, 0.2f);
  // An agent walks it, keeping to the floors and the steps.
  hw::GameObject* g = hw::GameObject::Create("Neighbour");
  g->transform->SetPosition({-5, -3, 5});
  auto* agent = g->AddComponent<hw::NavMeshAgent>();
  agent->speed = 2.0f;
  ASSERT_TRUE(agent->SetDestination({-5, 0, -5}));
  EXPECT_EQ(agent->PathStatus(), hw::NavMeshPathStatus::PathComplete);
  float lowest = 0, highest = -10;
  for (int i = 0; i < 60 * 30 && agent->RemainingDistance() > 0.1f; ++i) {
    world.Step(1.0f / 60.0f);
    glm::vec3 p = g->transform->Position();
    lowest = std::min(lowest, p.y);
    highest = std::max(highest, p.y);
  }
  EXPECT_LT(glm::distance(g->transform->Position(), glm::vec3(-5, 0, -5)), 0.2f);
  EXPECT_GT(lowest, -3.2f);
  EXPECT_LT(highest, 0.2f);
}

TEST_F(NavTest, NearestPointWithinARadius) {
  Floor(5.0f);
  Bake();
  struct Case {
    const char* what;
    glm::vec3 point;
    float radius;
    bool found;
    glm::vec3 expect;
  };
  const Case cases[] = {
      {"above the floor", {1, 1, 1}, 1.5f, true, {1, 0, 1}},
      {"above, radius too small", {1, 1, 1}, 0.5f, false, {}},
      {"beside the mesh edge", {5.5f, 0, 0}, 1.5f, true, {5.0f - 0.3f, 0, 0}},
      {"far away", {30, 0, 0}, 5.0f, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hw::NavMeshHit hit;
    ASSERT_EQ(hw::NavMesh::SamplePosition(c.point, hit, c.radius), c.found);
    EXPECT_EQ(hit.hit, c.found);
    if (!c.found) continue;
    EXPECT_NEAR(hit.position.x, c.expect.x, 0.25f);
    EXPECT_NEAR(hit.position.y, c.expect.y, 0.15f);
    EXPECT_NEAR(hit.position.z, c.expect.z, 0.25f);
    EXPECT_NEAR(hit.distance, glm::distance(hit.position, c.point), 1e-4);
    EXPECT_LE(hit.distance, c.radius);
  }
}

TEST_F(NavTest, TargetsOffTheMeshArePartialOrInvalid) {
  Floor(5.0f);
  geometry.AddBox({0, 1, 8}, {4, 2, 4});  // an island out of reach, top walkable
  Bake();
  hw::NavMeshPath path;
  ASSERT_TRUE(hw::NavMesh::CalculatePath({0, 0, 0}, {3, 1.0f, 2}, path));  // a player's height above the floor
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathComplete);
  ASSERT_TRUE(hw::NavMesh::CalculatePath({0, 0, 0}, {5.5f, 0, 0}, path));  // just off the edge
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathPartial);
  ASSERT_TRUE(hw::NavMesh::CalculatePath({0, 0, 0}, {0, 2, 8}, path));  // on the island
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathPartial);
  EXPECT_FALSE(hw::NavMesh::CalculatePath({0, 0, 0}, {40, 0, 0}, path));  // nowhere near
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathInvalid);
  EXPECT_FALSE(hw::NavMesh::CalculatePath({40, 0, 0}, {0, 0, 0}, path));  // start off the mesh
  EXPECT_TRUE(path.corners.empty());
}

TEST_F(NavTest, NoMeshAnswersInvalid) {
  hw::NavMeshPath path;
  EXPECT_FALSE(hw::NavMesh::HasData());
  EXPECT_FALSE(hw::NavMesh::CalculatePath({0, 0, 0}, {1, 0, 0}, path));
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathInvalid);
  hw::NavMeshHit hit;
  EXPECT_FALSE(hw::NavMesh::SamplePosition({0, 0, 0}, hit, 10));
}

TEST_F(NavTest, SceneBakeTakesStaticCollidersByTheRule) {
  auto box = [](const char* name, glm::vec3 pos, glm::vec3 size) {
    hw::GameObject* g = hw::GameObject::Create(name);
    g->transform->SetPosition(pos);
    g->AddComponent<hw::BoxCollider>()->size = size;
    return g;
  };
  box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  box("Wall", {0, 1, 0}, {20, 2, 0.4f});                                  // splits the floor in two
  box("Crate", {0, 1, 5}, {20, 2, 0.4f})->AddComponent<hw::Rigidbody>();  // moves: not level geometry
  auto* hidden = box("Hidden", {0, 1, -5}, {20, 2, 0.4f});
  hidden->AddComponent<hw::NavMeshModifier>()->mode = hw::NavMeshModifierMode::Ignore;
  auto* table = box("Table", {5, 0.5f, 2.5f}, {3, 1, 3});  // 1 m high: on its own it would be an island
  table->AddComponent<hw::NavMeshModifier>()->mode = hw::NavMeshModifierMode::NotWalkable;
  hw::GameObject* zone = box("Zone", {-5, 1, 2}, {2, 2, 2});
  zone->GetComponent<hw::BoxCollider>()->isTrigger = true;
  world.NotifySceneLoaded(*world.ActiveScene());
  ASSERT_TRUE(nav->HasMesh());
  hw::NavMeshPath path;
  ASSERT_TRUE(hw::NavMesh::CalculatePath({0, 0, 2}, {0, 0, 8}, path));  // across the crate's line
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathComplete);
  ASSERT_TRUE(hw::NavMesh::CalculatePath({0, 0, -2}, {0, 0, -8}, path));  // across the ignored wall
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathComplete);
  ASSERT_TRUE(hw::NavMesh::CalculatePath({0, 0, -2}, {0, 0, 2}, path));  // the real wall
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathPartial);
  hw::NavMeshHit hit;
  EXPECT_FALSE(hw::NavMesh::SamplePosition({5, 1.1f, 2.5f}, hit, 0.3f));  // nothing on the table
  EXPECT_TRUE(hw::NavMesh::SamplePosition({-5, 0.0f, 2}, hit, 0.3f));    // the trigger blocks nothing
  // Unloading the scene drops its mesh.
  world.UnloadAll();
  EXPECT_FALSE(nav->HasMesh());
}

}  // namespace
}  // namespace hwtest
