/*
 * Checks transform maths, parenting, and the lookups that find objects and scripts through the
 * hierarchy. Angles are in degrees, and an unrotated object faces +Z with +X to its right. Vectors
 * are compared per axis with a tolerance and rotations by the angle between them, since
 * trigonometry in floats rarely lands on exact values. The fixture opens a scene before each test,
 * which gives the created objects a place to live.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public ::testing::Test {
 protected:
  void SetUp() override { world.CreateScene("T"); }
  hw::World world;
};

TEST_F(TransformTest, AxesFollowYawAndPitchConventions) {
  auto* g = hw::GameObject::Create("g");
  g->transform->SetEulerAngles({0, 90, 0});  // turn right
  ExpectNear(g->transform->Forward(), {1, 0, 0});
  ExpectNear(g->transform->Right(), {0, 0, -1});
  g->transform->SetEulerAngles({30, 0, 0});  // positive pitch looks down
  // Looking down by 30 degrees gives y = -sin(30) = -0.5; the bound leaves a little room for
  // rounding.
  EXPECT_LT(g->transform->Forward().y, -0.49f);
}

// Compares the rotations, not the angles: different triples can describe the same turn, as 350 and
// -10 do, so ToEuler need not return the numbers that went in.
TEST_F(TransformTest, EulerRoundTrips) {
  const glm::vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 45, 5}, {80, 270, 0}, {0, 180, 0}, {45, 0, 300}};
  for (const auto& e : cases) {
    glm::quat q = hw::math::Euler(e);
    glm::quat back = hw::math::Euler(hw::math::ToEuler(q));
    EXPECT_LT(hw::math::AngleBetween(q, back), 0.01f) << e.x << " " << e.y << " " << e.z;
  }
}

TEST_F(TransformTest, ParentingKeepsOrResetsTheWorldPose) {
  auto* parent = hw::GameObject::Create("p");
  parent->transform->SetPosition({10, 0, 0});
  parent->transform->SetEulerAngles({0, 90, 0});
  parent->transform->SetLocalScale({2, 2, 2});
  auto* a = hw::GameObject::Create("a");
  a->transform->SetPosition({10, 0, 5});
  a->transform->SetParent(parent->transform, true);
  ExpectNear(a->transform->Position(), {10, 0, 5});
  // The world offset from the parent is (0, 0, 5). The parent's right axis points along -Z, so
  // that is -5 on local x, and its scale of 2 halves it to -2.5.
  ExpectNear(a->transform->LocalPosition(), {-2.5f, 0, 0});
  ExpectNear(a->transform->LossyScale(), {1, 1, 1});

  auto* b = hw::GameObject::Create("b");
  b->transform->SetLocalPosition({1, 0, 0});
  b->transform->SetParent(parent->transform, false);
  // With false the local position is kept and the world pose changes: (1, 0, 0) is doubled and
  // turned to (0, 0, -2), which puts b at (10, 0, -2).
  ExpectNear(b->transform->Position(), parent->transform->TransformPoint({1, 0, 0}));
  // Moving the parent moves the children.
  parent->transform->SetPosition({0, 0, 0});
  // The local position is unchanged, so the same offset of (0, 0, 5) now counts from the origin.
  ExpectNear(a->transform->Position(), {0, 0, 5});
  // Detaching keeps the world pose.
  a->transform->SetParent(nullptr);
  ExpectNear(a->transform->Position(), {0, 0, 5});
  EXPECT_EQ(a->transform->Parent(), nullptr);
}

TEST_F(TransformTest, PointAndDirectionConversionsInvert) {
  auto* g = hw::GameObject::Create("g");
  g->transform->SetPosition({1, 2, 3});
  g->transform->SetEulerAngles({10, 70, 5});
  glm::vec3 p{4, -1, 2};
  ExpectNear(g->transform->InverseTransformPoint(g->transform->TransformPoint(p)), p);
  ExpectNear(g->transform->InverseTransformDirection(g->transform->TransformDirection(p)), p);
}

TEST_F(TransformTest, LookAtAndRotateTowards) {
  auto* g = hw::GameObject::Create("g");
  // The object sits at the origin, so this is a half turn from its rest direction.
  g->transform->LookAt({0, 0, -5});
  ExpectNear(g->transform->Forward(), {0, 0, -1});
  glm::quat from = hw::math::Euler({0, 0, 0}), to = hw::math::Euler({0, 90, 0});
  // The last argument is the largest turn allowed: 30 of the 90 degrees here, while 500 below
  // stops at the target and does not overshoot.
  glm::quat step = hw::math::RotateTowards(from, to, 30);
  EXPECT_NEAR(hw::math::AngleBetween(from, step), 30, 0.01);
  EXPECT_NEAR(hw::math::AngleBetween(hw::math::RotateTowards(from, to, 500), to), 0, 0.01);
}

TEST_F(TransformTest, FindsByNameTagPathAndChild) {
  auto* root = hw::GameObject::Create("House");
  auto* room = hw::GameObject::Create("Room", root->transform);
  auto* door = hw::GameObject::Create("Door", room->transform);
  door->tag = "Door";
  auto* hidden = hw::GameObject::Create("Hidden", room->transform);
  hidden->SetActive(false);

  EXPECT_EQ(hw::GameObject::Find("Door"), door);
  EXPECT_EQ(hw::GameObject::Find("Hidden"), nullptr);  // inactive objects are not found by name
  EXPECT_EQ(hw::GameObject::FindByPath("House/Room/Hidden"), hidden);
  EXPECT_EQ(hw::GameObject::FindWithTag("Door"), door);
  EXPECT_EQ(root->transform->Find("Room/Door"), door->transform);
  // Transform::Find follows a path from the direct children, so a bare "Door" two levels down is
  // missed; FindDeep searches further below.
  EXPECT_EQ(root->transform->Find("Door"), nullptr);
  EXPECT_EQ(root->transform->FindDeep("Door"), door->transform);
  EXPECT_EQ(door->transform->Path(), "House/Room/Door");
  // Hidden was created after Door; index 0 moves it to the front.
  hidden->transform->SetSiblingIndex(0);
  EXPECT_EQ(room->transform->GetChild(0), hidden->transform);
  // A cycle is refused.
  root->transform->SetParent(door->transform);
  EXPECT_EQ(root->transform->Parent(), nullptr);
}

struct Marker : hw::Component {};
struct Other : hw::Component {};

TEST_F(TransformTest, ComponentLookupsOnChildrenAndParents) {
  auto* root = hw::GameObject::Create("r");
  auto* mid = hw::GameObject::Create("m", root->transform);
  auto* leaf = hw::GameObject::Create("l", mid->transform);
  auto* mk = leaf->AddComponent<Marker>();
  auto* ot = root->AddComponent<Other>();
  EXPECT_EQ(root->GetComponentInChildren<Marker>(), mk);
  EXPECT_EQ(leaf->GetComponentInParent<Other>(), ot);
  EXPECT_EQ(mid->GetComponent<Marker>(), nullptr);
  leaf->SetActive(false);
  // By default the search skips scripts on inactive objects; passing true includes them.
  EXPECT_EQ(root->GetComponentInChildren<Marker>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Marker>(true), mk);
}

}  // namespace

namespace {

struct Usable {  // an interface, as the game's usable objects have
  virtual ~Usable() = default;
};
// Usable is not a Component, so a search by that interface has to work across the two bases. The
// virtual destructor makes Usable polymorphic, which the dynamic_cast back to Lever needs.
struct Lever : hw::Component, Usable {};

TEST_F(TransformTest, FindsScriptsByTypeOverEveryScene) {
  auto* a = hw::GameObject::Create("a");
  auto* hiddenParent = hw::GameObject::Create("hp");
  auto* hidden = hw::GameObject::Create("h", hiddenParent->transform);
  auto* l2 = hidden->AddComponent<Lever>();
  // Only the parent is switched off; the child that holds the Lever counts as inactive through it.
  hiddenParent->SetActive(false);
  EXPECT_EQ(hw::GameObject::FindObjectOfType<Lever>(), nullptr);
  EXPECT_EQ(hw::GameObject::FindObjectOfType<Lever>(true), l2);
  auto* l1 = a->AddComponent<Lever>();
  l1->SetEnabled(false);  // a disabled script still counts
  a->AddComponent<Marker>();
  EXPECT_EQ(hw::GameObject::FindObjectOfType<Lever>(), l1);
  EXPECT_EQ(dynamic_cast<Lever*>(hw::GameObject::FindObjectOfType<Usable>()), l1);
  // Kept objects are searched too, after the scene they came from is gone.
  auto* kept = hw::GameObject::Create("kept");
  auto* l3 = kept->AddComponent<Lever>();
  hw::GameObject::DontDestroyOnLoad(kept);
  EXPECT_EQ(hw::GameObject::FindObjectsOfType<Lever>(), (std::vector<Lever*>{l1, l3}));
  // The results follow the objects, not the order in which scripts were added: l2 was added before
  // l1, but its object was created after a. The kept object comes last.
  EXPECT_EQ(hw::GameObject::FindObjectsOfType<Lever>(true), (std::vector<Lever*>{l1, l2, l3}));
  // Takes the scene with l1 and l2 in it, so from here on only l3 may be used.
  world.UnloadAll();
  EXPECT_EQ(hw::GameObject::FindObjectsOfType<Lever>(true), (std::vector<Lever*>{l3}));
  EXPECT_TRUE(hw::GameObject::FindObjectsOfType<Other>(true).empty());
  // A script on its way out is no longer found.
  hw::GameObject::Destroy(kept);
  world.Step(0.016);
  EXPECT_EQ(hw::GameObject::FindObjectOfType<Lever>(true), nullptr);
}

}  // namespace
