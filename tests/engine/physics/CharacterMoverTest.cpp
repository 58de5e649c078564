// The character mover: steps, slopes, walls, ceilings, tunnelling and riding moving objects.
#include "PhysicsFixture.h"

#include "engine/scene/Transform.h"

namespace hwtest {
namespace {

class MoverTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    Box("Ground", {0, -0.5f, 0}, {60, 1, 60});
  }
  // A plank 0.2 thick whose top rises along +X at `degrees` from the ground at x = 3; its low
  // end is buried.
  void Ramp(float degrees) {
    const float length = 10.0f, a = glm::radians(degrees);
    hw::GameObject* g = Box("Ramp", {0, 0, 0}, {length, 0.2f, 6});
    glm::quat q = hw::math::Euler({0, 0, degrees});
    if (glm::vec3(q * glm::vec3(1, 0, 0)).y < 0) q = hw::math::Euler({0, 0, -degrees});
    glm::vec3 dir(std::cos(a), std::sin(a), 0), normal(-std::sin(a), std::cos(a), 0);
    glm::vec3 low = glm::vec3(3, 0, 0) - dir;  // 1 m down the slope from where it meets the ground
    g->transform->SetPositionAndRotation(low + dir * (length * 0.5f) - normal * 0.1f, q);
  }
};

TEST_F(MoverTest, ClimbsLowStepsAndStopsAtHighOnes) {
  struct Case {
    float height;
    bool climbs;
  };
  for (Case c : {Case{0.1f, true}, Case{0.25f, true}, Case{0.45f, false}, Case{1.0f, false}}) {
    SCOPED_TRACE(c.height);
    auto* step = Box("Step", {4, c.height * 0.5f, 0}, {4, c.height, 4});
    hw::CharacterMover* m = Mover("Walker", {0, 0, 0}, 1.8f, 0.3f);
    m->stepOffset = 0.3f;
    Walk(m, {2, 0, 0}, 75);  // 3 m
    glm::vec3 feet = Feet(m);
    if (c.climbs) {
      EXPECT_GT(feet.x, 2.8f);
      EXPECT_NEAR(feet.y, c.height, 0.05f);
      EXPECT_TRUE(m->IsGrounded());
    } else {
      EXPECT_NEAR(feet.x, 2.0f - 0.3f, 0.05f);
      EXPECT_NEAR(feet.y, 0.0f, 0.05f);
      EXPECT_TRUE(m->Flags() & hw::CollidedSides);
    }
    step->SetActive(false);
    m->gameObject->SetActive(false);
  }
}

TEST_F(MoverTest, WalksUpGentleSlopesButNotSteepOnes) {
  struct Case {
    float degrees;
    bool climbs;
  };
  for (Case c : {Case{20.0f, true}, Case{35.0f, true}, Case{55.0f, false}, Case{70.0f, false}}) {
    SCOPED_TRACE(c.degrees);
    world.UnloadAll();
    world.CreateScene("Slope");
    Box("Ground", {0, -0.5f, 0}, {60, 1, 60});
    Ramp(c.degrees);
    hw::CharacterMover* m = Mover("Walker", {1, 0, 0}, 1.8f, 0.3f);
    m->slopeLimit = 45.0f;
    Walk(m, {2, 0, 0}, 100);  // 4 m
    glm::vec3 feet = Feet(m);
    float onRamp = (feet.x - 3.0f) * std::tan(glm::radians(c.degrees));
    if (c.climbs) {
      EXPECT_GT(feet.x, 4.5f);
      EXPECT_NEAR(feet.y, onRamp, 0.15f);
      EXPECT_TRUE(m->IsGrounded());
    } else {
      EXPECT_LT(feet.y, 0.35f);
      EXPECT_LT(feet.x, 3.4f);
    }
  }
}

TEST_F(MoverTest, SlidesAlongAWall) {
  Box("Wall", {0, 1.5f, 3}, {40, 3, 0.2f});
  hw::CharacterMover* m = Mover("Walker", {0, 0, 0}, 1.8f, 0.4f);
  Walk(m, {2, 0, 2}, 100);  // 2 s diagonally into the wall
  glm::vec3 p = m->transform->Position();
  EXPECT_NEAR(p.z, 3 - 0.1f - 0.4f, 0.05f);  // against it
  EXPECT_NEAR(p.x, 4.0f, 0.1f);             // slid the full sideways part
  EXPECT_TRUE(m->Flags() & hw::CollidedSides);
  EXPECT_NEAR(m->Velocity().z, 0.0f, 0.05f);
  EXPECT_NEAR(m->Velocity().x, 2.0f, 0.1f);
}

TEST_F(MoverTest, NeverTunnelsThroughAThinWall) {
  Box("Wall", {3, 1.5f, 0}, {0.1f, 3, 10});
  hw::CharacterMover* m = Mover("Walker", {0, 0, 0}, 1.8f, 0.3f);
  Walk(m, {10, 0, 0}, 50);  // 10 m/s for 1 s
  EXPECT_LT(m->transform->Position().x, 3 - 0.05f - 0.3f + 0.01f);
  // Nor in one big move.
  m->Move({20, 0, 0});
  EXPECT_LT(m->transform->Position().x, 3 - 0.05f - 0.3f + 0.01f);
}

TEST_F(MoverTest, LowCeilingStopsATallCapsuleAndAJump) {
  Box("Ceiling", {6, 1.6f, 0}, {8, 0.2f, 6});  // underside at 1.5, from x = 2
  hw::CharacterMover* tall = Mover("Tall", {0, 0, 0}, 1.8f, 0.3f);
  Walk(tall, {2, 0, 0}, 75);
  EXPECT_LT(tall->transform->Position().x, 2.0f - 0.3f + 0.01f);
  tall->gameObject->SetActive(false);

  hw::CharacterMover* crouched = Mover("Crouched", {0, 0, 0}, 1.2f, 0.3f);
  Walk(crouched, {2, 0, 0}, 100);
  EXPECT_GT(crouched->transform->Position().x, 3.5f);
  // Jumping under the ceiling stops at it.
  uint32_t flags = crouched->Move({0, 1.0f, 0});
  EXPECT_TRUE(flags & hw::CollidedAbove);
  EXPECT_FALSE(crouched->IsGrounded());
  EXPECT_NEAR(crouched->transform->Position().y + 0.6f, 1.5f, crouched->skinWidth + 0.01f);
  // Standing up in there is the game's business (it tests with a ray first); the mover just
  // keeps its capsule where it was told.
}

TEST_F(MoverTest, GroundedOnlyWhenStandingOnSomething) {
  hw::CharacterMover* m = Mover("Walker", {0, 2, 0}, 1.8f, 0.3f);
  m->Move({0, -0.1f, 0});
  EXPECT_FALSE(m->IsGrounded());
  Walk(m, {0, 0, 0}, 30);
  EXPECT_TRUE(m->IsGrounded());
  EXPECT_NEAR(Feet(m).y, 0.0f, 0.03f);
  EXPECT_TRUE(m->Flags() & hw::CollidedBelow);
}

TEST_F(MoverTest, SizeAndCentreChangesApplyOnTheNextMove) {
  hw::CharacterMover* m = Mover("Walker", {0, 0, 0}, 1.8f, 0.3f);
  Box("Wall", {2, 1.5f, 0}, {0.2f, 3, 6});
  Walk(m, {2, 0, 0}, 50);
  EXPECT_NEAR(m->transform->Position().x, 2 - 0.1f - 0.3f, 0.03f);
  m->radius = 0.5f;  // fatter: pushed back out of the wall
  Walk(m, {0, 0, 0}, 2);
  EXPECT_NEAR(m->transform->Position().x, 2 - 0.1f - 0.5f, 0.03f);
  m->center = {0.3f, 0, 0};  // the capsule shifted forward (an item in hand)
  Walk(m, {2, 0, 0}, 20);
  EXPECT_NEAR(m->WorldCenter().x, 2 - 0.1f - 0.5f, 0.03f);
  EXPECT_NEAR(m->transform->Position().x, 2 - 0.1f - 0.5f - 0.3f, 0.03f);
  hw::RaycastHit hit;
  ASSERT_TRUE(hw::Physics::Raycast({-5, 1, 0}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.collider, m);
}

TEST_F(MoverTest, DoesNotCollideWithWhatItCarries) {
  hw::CharacterMover* m = Mover("Player", {0, 0, 0}, 1.8f, 0.3f);
  auto* item = Box("Held", {0.45f, 1.2f, 0}, glm::vec3(0.3f));
  item->transform->SetParent(m->transform);
  Dynamic(item)->SetKinematic(true);
  Walk(m, {2, 0, 0}, 50);
  EXPECT_NEAR(m->transform->Position().x, 2.0f, 0.05f);
  EXPECT_NEAR(item->transform->Position().x, 2.45f, 0.05f);
}

// A platform moved along in the physics step, the way a lift's travel task moves its cabin.
struct Platform : hw::Component {
  glm::vec3 velocity{0.0f};
  void OnStart() override { StartTask(Run(), "Travel"); }
  hw::Task Run() {
    while (true) {
      co_await hw::NextPhysicsStep();
      transform->SetLocalPosition(transform->LocalPosition() + velocity * hw::Time::deltaTime);
    }
  }
};

TEST_F(MoverTest, RidesAlongWhenParentedToAMovingObject) {
  struct Case {
    const char* what;
    glm::vec3 velocity;
    bool kinematicBody;
  };
  for (Case c : {Case{"lift going up", {0, 1, 0}, false}, Case{"lift going down", {0, -1, 0}, false},
                 Case{"car driving", {4, 0, 1}, true}}) {
    SCOPED_TRACE(c.what);
    world.UnloadAll();
    world.CreateScene("Ride");
    auto* cabin = Box("Cabin", {0, 5, 0}, {3, 0.2f, 3});  // floor top at 5.1
    if (c.kinematicBody) cabin->AddComponent<hw::Rigidbody>()->SetKinematic(true);
    auto* platform = cabin->AddComponent<Platform>();
    hw::CharacterMover* m = Mover("Player", {0, 5.1f, 0}, 1.8f, 0.3f);
    Walk(m, {0, 0, 0}, 5);
    m->transform->SetParent(cabin->transform);
    glm::vec3 local = m->transform->LocalPosition();
    platform->velocity = c.velocity;
    Walk(m, {0, 0, 0}, 100);  // two seconds of travel
    EXPECT_NEAR(cabin->transform->Position().y, 5.0f + 2.0f * c.velocity.y, 0.05f);
    EXPECT_NEAR(m->transform->LocalPosition().y, local.y, 0.03f);
    EXPECT_NEAR(m->transform->LocalPosition().x, local.x, 0.03f);
    EXPECT_TRUE(m->IsGrounded());
    // And it can still walk about inside.
    Walk(m, {0.5f, 0, 0}, 50);
    EXPECT_NEAR(m->transform->LocalPosition().x, local.x + 0.5f, 0.05f);
  }
}

TEST_F(MoverTest, RayFromInsideTheCapsuleIgnoresIt) {
  hw::CharacterMover* m = Mover("Player", {0, 0, 0}, 1.8f, 0.3f);
  m->gameObject->layer = 8;
  Walk(m, {0, 0, 0}, 2);
  hw::RaycastHit hit;
  ASSERT_TRUE(hw::Physics::Raycast(m->transform->Position(), {0, -1, 0}, hit, 5.0f));
  EXPECT_EQ(hit.gameObject->name, "Ground");
}

}  // namespace
}  // namespace hwtest
