// The player's place: the save record's pose in and out, and the last point the neighbour
// can reach.
#include "PlayerFixture.h"

#include "engine/animation/AnimationSystem.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshBuild.h"

namespace hwtest {
namespace {

using PlaceTest = PlayerTest;

SaveController* Save() { return hw::GameObject::Create("SaveController")->AddComponent<SaveController>(); }

struct ParentCase {
  const char* name;
  const char* savedParent;
  const char* expectedParent;  // null: none
};

class RestoreParentTest : public PlayerTest, public ::testing::WithParamInterface<ParentCase> {};

TEST_P(RestoreParentTest, TakesTheSavedParentOnlyWhenItExists) {
  const ParentCase& c = GetParam();
  hw::GameObject* cabin = hw::GameObject::Create("ElevatorCabin");
  cabin->transform->SetPosition({5, 2, 0});
  hw::GameObject* old = hw::GameObject::Create("OldParent");
  M_FPSController* p = Player();
  p->transform->SetParent(old->transform);
  Frames(1);
  const glm::vec3 pos(4, 2.5f, 1);
  const glm::quat rot = hw::math::Euler({0, 90, 0});
  p->RestorePlace(pos, rot, c.savedParent);
  hw::Transform* parent = p->transform->Parent();
  if (c.expectedParent) {
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->gameObject->name, c.expectedParent);
  } else {
    EXPECT_EQ(parent, nullptr);
  }
  EXPECT_NEAR(glm::distance(p->transform->Position(), pos), 0.0f, 1e-4f);
  EXPECT_NEAR(hw::math::AngleBetween(p->transform->Rotation(), rot), 0.0f, 0.01f);
  // The look goes on from the restored rotation instead of the old aim.
  Frames(1);
  EXPECT_NEAR(hw::math::AngleBetween(p->transform->Rotation(), rot), 0.0f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Parents, RestoreParentTest,
                         ::testing::Values(ParentCase{"Exists", "ElevatorCabin", "ElevatorCabin"},
                                           ParentCase{"Gone", "NoSuchObject", nullptr},
                                           ParentCase{"None", "null", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StartCase {
  const char* name;
  bool arrivalRunning;
  bool restored;
};

class StartPlaceTest : public PlayerTest, public ::testing::WithParamInterface<StartCase> {};

// A continued game puts the player where the file said; a new game ("Arrival") keeps the
// authored start place.
TEST_P(StartPlaceTest, RestoresTheLoadedPlaceUnlessArriving) {
  const StartCase& c = GetParam();
  Floor();
  SaveController* save = Save();
  save->loadedData.playerPosition_X = 3.0f;
  save->loadedData.playerPosition_Y = 0.05f;
  save->loadedData.playerPosition_Z = -2.0f;
  save->loadedData.playerRotation_W = 1.0f;
  save->loadedData.playerParentTransformName = "null";
  auto* story = hw::GameObject::Create("StoryLine")->AddComponent<StoryLineHelper>();
  if (c.arrivalRunning) {
    story->questsList.resize(1);
    story->questsList[0].questName = "Arrival";
    story->StartQuest("Arrival", true);
  }
  M_FPSController* p = Player({-1, 0.05f, 1});
  Frames(3);
  glm::vec3 at = p->transform->Position();
  if (c.restored) {
    EXPECT_NEAR(at.x, 3.0f, 0.01f);
    EXPECT_NEAR(at.z, -2.0f, 0.01f);
  } else {
    EXPECT_NEAR(at.x, -1.0f, 0.01f);
    EXPECT_NEAR(at.z, 1.0f, 0.01f);
  }
}

INSTANTIATE_TEST_SUITE_P(Start, StartPlaceTest,
                         ::testing::Values(StartCase{"Continued", false, true}, StartCase{"NewGame", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaceTest, PoseGoesIntoTheSaveRecordUnlessSavingIsSuspended) {
  Floor();
  SaveController* save = Save();
  M_FPSController* p = Player({2, 0.05f, 3});
  Frames(2);
  EXPECT_NEAR(save->saveData.playerPosition_X, 2.0f, 0.01f);
  EXPECT_NEAR(save->saveData.playerPosition_Z, 3.0f, 0.01f);
  EXPECT_EQ(save->saveData.playerParentTransformName.value_or(""), "null");

  SaveDisableZoneHelper::saveDisabled = true;
  const SaveData before = save->saveData;
  p->transform->SetPositionAndRotation({7, 0.05f, -4}, hw::math::Euler({0, 45, 0}));
  hw::GameObject* lift = hw::GameObject::Create("Lift");
  p->transform->SetParent(lift->transform);
  Frames(3);
  EXPECT_EQ(save->saveData, before) << "nothing written while saving is suspended";

  SaveDisableZoneHelper::saveDisabled = false;
  Frames(1);
  EXPECT_NEAR(save->saveData.playerPosition_X, 7.0f, 0.01f);
  EXPECT_NEAR(save->saveData.playerPosition_Z, -4.0f, 0.01f);
  glm::quat q = p->transform->Rotation();
  EXPECT_FLOAT_EQ(save->saveData.playerRotation_Y, q.y);
  EXPECT_FLOAT_EQ(save->saveData.playerRotation_W, q.w);
  EXPECT_EQ(save->saveData.playerParentTransformName.value_or(""), "Lift");
}

// The neighbour's navigation: a 10 x 10 mesh round the origin; the physics floor is wider, so
// the player can stand off the mesh.
class NavPointTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    world.AddModule<hw::AnimationSystem>();  // the animators, after the late updates
    nav = world.AddModule<hw::NavigationWorld>();
    nav->useCache = false;
    nav->settings.agentRadius = 0.3f;
    hw::NavMeshGeometry geometry;
    geometry.AddBox({0, -0.5f, 0}, {10, 1, 10});
    ASSERT_TRUE(nav->Bake(geometry).ok);
    Floor();
    hw::GameObject* enemy = hw::GameObject::Create("Neighbour");
    auto* agent = enemy->AddComponent<hw::NavMeshAgent>();
    agent->radius = 0.3f;
    enemy->AddComponent<AI_Enemy_Controller>();
  }
  hw::NavigationWorld* nav = nullptr;
};

TEST_F(NavPointTest, OnTheMeshThePlayersOwnPositionStands) {
  M_FPSController* p = Player({1, 0.05f, 1});
  Frames(3);
  EXPECT_NEAR(glm::distance(p->lastPointOnNavMesh, glm::vec3(1, 0.05f, 1)), 0.0f, 0.05f);
}

TEST_F(NavPointTest, OffTheMeshTheSearchFindsTheNearestReachableProbe) {
  // Facing the mesh from 3 m past its edge: the probes 1 and 2 m ahead find no mesh within a
  // metre of the ground below them, the one 3 m ahead does.
  M_FPSController* p = Player({8, 0.05f, 0});
  p->transform->SetEulerAngles({0, -90, 0});
  Frames(3);
  EXPECT_NEAR(p->lastPointOnNavMesh.z, 0.0f, 0.05f);
  EXPECT_GT(p->lastPointOnNavMesh.x, 4.0f);
  EXPECT_LT(p->lastPointOnNavMesh.x, 5.01f);
}

TEST_F(NavPointTest, AProbeThatFindsNothingEndsItsRing) {
  // Facing away from the mesh: every ring's first probe (ahead) finds nothing, so the probes
  // behind, which would reach the mesh, are never tried, and the player's position stands.
  M_FPSController* p = Player({6.5f, 0.05f, 0});
  p->transform->SetEulerAngles({0, 90, 0});
  Frames(3);
  EXPECT_NEAR(glm::distance(p->lastPointOnNavMesh, p->transform->Position()), 0.0f, 0.05f);
  EXPECT_GT(p->lastPointOnNavMesh.x, 6.0f) << "not the reachable point behind";
}

TEST_F(NavPointTest, AJumpOffTheMeshKeepsTheLastReachablePoint) {
  M_FPSController* p = Player({1, 0.05f, 1});
  Frames(3);
  const glm::vec3 reachable = p->lastPointOnNavMesh;
  p->transform->SetPosition({9, 0.05f, 9});
  Frames(1);
  EXPECT_EQ(p->BeforeJumpPosition(), reachable);
  p->Jump();
  EXPECT_EQ(p->lastPointOnNavMesh, reachable);
}

}  // namespace
}  // namespace hwtest
