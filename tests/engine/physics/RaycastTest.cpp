// Ray casts: closest hit, layer masks, maximum length, triggers and all hits.
#include "PhysicsFixture.h"

namespace hwtest {
namespace {

// Casts rays at a row of three unit boxes on the +Z axis and checks which collider is reported, at
// what distance, and when a change becomes visible. SetUp builds the row in the base fixture's
// world and syncs it, so a test can cast before a step has run. The tests then move, reshape or
// disable these boxes, or add a compound body or a mesh away from the row. Moved transforms and
// edited fields reach the rays through a step, SyncTransforms or Refresh, while deactivating an
// object or disabling a collider shows in the very next cast.
class RaycastTest : public PhysicsTest {
 protected:
  void SetUp() override {
    // The base version must run first: it creates the scene and the physics module that the boxes
    // below go into.
    PhysicsTest::SetUp();
    near = Box("Near", {0, 0, 5}, glm::vec3(1), false, 0);
    far = Box("Far", {0, 0, 10}, glm::vec3(1), false, 3);
    zone = Box("Zone", {0, 0, 2}, glm::vec3(1), true, 0);
    // Box writes size and isTrigger after the collider is enabled, so without this sync Zone might
    // not yet count as a trigger.
    hw::Physics::SyncTransforms();
  }
  hw::GameObject *near = nullptr, *far = nullptr, *zone = nullptr;
};

TEST_F(RaycastTest, ClosestHitWithinMaskAndLength) {
  struct Case {
    const char* what;
    float length;
    uint32_t mask;
    hw::QueryTriggers triggers;
    const char* expect;  // null: no hit
    float distance;
  };
  // The unit boxes have their front faces half a metre before their centres, at 1.5, 4.5 and 9.5;
  // lengths 4.4 and 4.6 bracket Near's face.
  const Case cases[] = {
      {"everything", 100, hw::Physics::AllLayers, hw::QueryTriggers::Ignore, "Near", 4.5f},
      {"too short to reach", 4.4f, hw::Physics::AllLayers, hw::QueryTriggers::Ignore, nullptr, 0},
      {"just long enough", 4.6f, hw::Physics::AllLayers, hw::QueryTriggers::Ignore, "Near", 4.5f},
      {"layer 0 masked out", 100, ~hw::Physics::Layer(0), hw::QueryTriggers::Ignore, "Far", 9.5f},
      {"only layer 3, too short", 9.0f, hw::Physics::Layer(3), hw::QueryTriggers::Ignore, nullptr, 0},
      {"a layer nothing is on", 100, hw::Physics::Layer(5), hw::QueryTriggers::Ignore, nullptr, 0},
      {"triggers asked for", 100, hw::Physics::AllLayers, hw::QueryTriggers::Collide, "Zone", 1.5f},
      {"infinite", hw::Physics::Infinity, hw::Physics::Layer(3), hw::QueryTriggers::Ignore, "Far", 9.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hw::RaycastHit hit;
    // The direction has length 2 on purpose: distances must still come out in world units, 4.5 for
    // Near and not 2.25.
    bool got = hw::Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit, c.length, c.mask, c.triggers);
    // ASSERT, since a hit that is wrongly missing would leave hit.gameObject unusable below.
    ASSERT_EQ(got, c.expect != nullptr);
    if (!got) continue;
    EXPECT_EQ(hit.gameObject->name, c.expect);
    EXPECT_EQ(hit.collider, hit.gameObject->GetComponent<hw::BoxCollider>());
    EXPECT_EQ(hit.transform, hit.gameObject->transform);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3);
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3);
  }
}

TEST_F(RaycastTest, AllHitsNearestFirst) {
  std::vector<hw::RaycastHit> hits;
  ASSERT_EQ(hw::Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, hits, 100, hw::Physics::AllLayers, hw::QueryTriggers::Collide), 3);
  EXPECT_EQ(hits[0].gameObject, zone);
  EXPECT_EQ(hits[1].gameObject, near);
  EXPECT_EQ(hits[2].gameObject, far);
  // Far at 9.5 is out of reach and Zone is ignored by default. The reused list must be replaced,
  // not appended to, or hits[0] would still be Zone.
  EXPECT_EQ(hw::Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, hits, 7.0f), 1);
  EXPECT_EQ(hits[0].gameObject, near);
}

TEST_F(RaycastTest, FollowsMovedAndRemovedColliders) {
  near->transform->SetPosition({0, 0, 3});
  hw::RaycastHit hit;
  Steps(1);
  ASSERT_TRUE(hw::Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3);
  // Moved and synced by hand, without waiting for a step.
  near->transform->SetPosition({0, 0, 4});
  hw::Physics::SyncTransforms();
  ASSERT_TRUE(hw::Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 3.5f, 1e-3);
  // No step or sync follows: an inactive object has to vanish from queries at once, as does the
  // disabled collider below.
  near->SetActive(false);
  ASSERT_TRUE(hw::Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject, far);
  far->GetComponent<hw::BoxCollider>()->SetEnabled(false);
  EXPECT_FALSE(hw::Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
}

TEST_F(RaycastTest, HitsTheRightPartOfACompoundBody) {
  hw::GameObject* g = hw::GameObject::Create("Crate");
  g->transform->SetPosition({5, 0, 0});
  auto* a = g->AddComponent<hw::BoxCollider>();
  a->center = {0, 0, -1};
  auto* b = g->AddComponent<hw::SphereCollider>();
  b->center = {0, 0, 1};
  auto* rb = Dynamic(g);
  rb->SetUseGravity(false);
  hw::RaycastHit hit;
  // The ray runs along +X at z = -1, through the box's offset centre; its face is at x = 5 - 0.5.
  // At z = 1 the same ray meets the sphere instead.
  ASSERT_TRUE(hw::Physics::Raycast({0, 0, -1}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.collider, a);
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3);
  ASSERT_TRUE(hw::Physics::Raycast({0, 0, 1}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.collider, b);
}

TEST_F(RaycastTest, ShapeFieldsChangedInPlaceArePickedUp) {
  auto* box = near->GetComponent<hw::BoxCollider>();
  box->size = {1, 1, 3};  // front face now at z = 3.5
  hw::RaycastHit hit;
  ASSERT_TRUE(hw::Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3);  // not yet: queries see the last sync
  Steps(1);
  ASSERT_TRUE(hw::Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 3.5f, 1e-3);
  box->size = {1, 1, 1};
  box->Refresh();  // at once
  ASSERT_TRUE(hw::Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3);
  box->isTrigger = true;  // now skipped by rays that ignore triggers
  Steps(1);
  // Starts at z = 3, already past Zone, so Near is the only trigger the ray has to pass through on
  // its way to Far.
  ASSERT_TRUE(hw::Physics::Raycast({0, 0, 3}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject, far);
}

TEST_F(RaycastTest, HitsAStaticMesh) {
  // A ramp-shaped triangle pair, authored in local space and scaled by its object.
  hw::GameObject* g = hw::GameObject::Create("Mesh");
  g->transform->SetPosition({0, 0, -5});
  g->transform->SetLocalScale({2, 2, 2});
  auto* mesh = g->AddComponent<hw::MeshCollider>();
  mesh->SetTriangles({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {0, 2, 1, 0, 3, 2});
  hw::RaycastHit hit;
  // Scaling by 2 stretches the points from ±1 to ±2, so x = 1.5 hits only if the object's scale is
  // applied.
  ASSERT_TRUE(hw::Physics::Raycast({1.5f, 3, -6.5f}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, mesh);
  EXPECT_NEAR(hit.distance, 3.0f, 1e-3);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3);
  EXPECT_FALSE(hw::Physics::Raycast({2.5f, 3, -5}, {0, -1, 0}, hit));  // beyond its scaled edge
  // A bad index empties the mesh instead of reading past the points.
  mesh->SetTriangles({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7});
  EXPECT_FALSE(mesh->HasTriangles());
  // This ray falls at local (0.1, 0.1), inside both the old mesh and the triangle of the three new
  // points, so a miss means that no triangles are left.
  EXPECT_FALSE(hw::Physics::Raycast({0.2f, 3, -4.8f}, {0, -1, 0}, hit));
}

TEST_F(RaycastTest, ZeroDirectionOrLengthFindsNothing) {
  hw::RaycastHit hit;
  EXPECT_FALSE(hw::Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit));
  EXPECT_FALSE(hw::Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 0.0f));
}

}  // namespace
}  // namespace hwtest
