// Rigid bodies: falling and resting, impulses, kinematic bodies, sleeping, determinism.
#include "PhysicsFixture.h"

namespace hwtest {
namespace {

// Steps small worlds and compares the poses and velocities of rigid bodies with figures worked out
// by hand. Results are read back through the transform, which a step updates from the body, and
// through the Rigidbody itself. With Steps at 0.02 s each, 50 steps make one second. Gravity and
// layer rules are global, so the fixture resets them around each of its tests; the determinism and
// late-module tests build their own worlds and call ResetSettings themselves.
TEST_F(PhysicsTest, FallingBoxComesToRestOnTheGround) {
  Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  auto* box = Box("Crate", {0, 3, 0}, glm::vec3(0.5f));
  auto* rb = Dynamic(box);
  Steps(5);
  EXPECT_LT(box->transform->Position().y, 3.0f);  // the transform follows the body
  EXPECT_LT(rb->Velocity().y, -0.5f);
  Steps(300);
  // The ground's top is at y = 0, so the crate's centre rests at half its 0.5 m side.
  EXPECT_NEAR(box->transform->Position().y, 0.25f, 0.02f);
  EXPECT_NEAR(glm::length(rb->Velocity()), 0.0f, 0.01f);
  EXPECT_TRUE(rb->IsSleeping());
}

TEST_F(PhysicsTest, GravityCanBeTurnedOffPerBodyAndChangedForTheWorld) {
  auto* a = Box("Floating", {0, 5, 0}, glm::vec3(0.5f));
  auto* ra = Dynamic(a);
  ra->SetUseGravity(false);
  auto* b = Box("Falling", {3, 5, 0}, glm::vec3(0.5f));
  auto* rbB = Dynamic(b);
  Steps(50);  // one second
  EXPECT_NEAR(a->transform->Position().y, 5.0f, 1e-4);
  EXPECT_NEAR(rbB->Velocity().y, -9.81f, 0.05f);
  // Changed while the body is already falling: ten more steps of the old gravity would add about 2
  // m/s, far beyond the tolerance.
  hw::Physics::SetGravity({0, 0, 0});
  glm::vec3 v = rbB->Velocity();
  Steps(10);
  EXPECT_NEAR(rbB->Velocity().y, v.y, 0.01f);
}

TEST_F(PhysicsTest, ImpulseOnAReleasedItemGivesForceOverMass) {
  hw::Physics::SetGravity({0, 0, 0});
  auto* item = Box("Item", {0, 1, 0}, glm::vec3(0.2f));
  auto* rb = Dynamic(item, 0.5f);
  rb->SetKinematic(true);  // in hand
  // Carrying the item 1 m while kinematic could give the body a velocity of its own; the x check
  // after release makes sure none remains.
  item->transform->SetPosition({1, 1, 0});
  Steps(2);
  rb->SetKinematic(false);  // thrown
  rb->AddForce({0, 0, 3}, hw::ForceMode::Impulse);
  // Read without a step, because an impulse changes velocity at once: 3 / 0.5 kg = 6 m/s.
  EXPECT_NEAR(rb->Velocity().z, 6.0f, 1e-4);
  EXPECT_NEAR(rb->Velocity().x, 0.0f, 1e-4);  // nothing left over from being carried
  Steps(50);
  EXPECT_NEAR(item->transform->Position().z, 6.0f, 0.05f);
  EXPECT_NEAR(item->transform->Position().x, 1.0f, 1e-3);
}

TEST_F(PhysicsTest, KinematicFieldChangedInPlaceIsPickedUp) {
  auto* item = Box("Item", {0, 5, 0}, glm::vec3(0.2f));
  auto* rb = Dynamic(item);
  rb->isKinematic = true;  // authored style, no setter
  Steps(20);
  EXPECT_NEAR(item->transform->Position().y, 5.0f, 1e-4);
  rb->isKinematic = false;
  Steps(20);
  // 20 steps are 0.4 s, a fall of about 0.8 m, so the body ends near 4.2 if the field was noticed.
  EXPECT_LT(item->transform->Position().y, 4.5f);
}

TEST_F(PhysicsTest, MovingAKinematicBodyPushesAndWakesASleepingOne) {
  Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  auto* crate = Box("Crate", {0, 0.25f, 0}, glm::vec3(0.5f));
  auto* rb = Dynamic(crate);
  Steps(200);
  ASSERT_TRUE(rb->IsSleeping());
  auto* pusher = Box("Pusher", {-2, 0.5f, 0}, {0.5f, 1, 1});
  pusher->AddComponent<hw::Rigidbody>()->SetKinematic(true);
  for (int i = 0; i < 100; ++i) {  // 2 m/s to the right for 2 s
    // Small moves let the pusher meet the crate instead of jumping over it. Its front face starts
    // at x = -1.75, touches the crate at -0.25 and ends at 2.21.
    pusher->transform->SetPosition({-2 + 0.04f * float(i), 0.5f, 0});
    Steps(1);
  }
  EXPECT_FALSE(rb->IsSleeping());
  EXPECT_GT(crate->transform->Position().x, 1.0f);
}

TEST_F(PhysicsTest, SleepingBodyWakesWhenSomethingLandsOnItOrItsSupportGoes) {
  auto* ground = Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  auto* low = Box("Low", {0, 0.25f, 0}, glm::vec3(0.5f));
  auto* rbLow = Dynamic(low);
  Steps(200);
  ASSERT_TRUE(rbLow->IsSleeping());
  auto* top = Box("Top", {0, 2, 0}, glm::vec3(0.5f));
  Dynamic(top);
  // Top drops 1.25 m, from 2 to 0.75, which takes sqrt(2.5 / 9.81) = 0.5 s or about 25 steps, so
  // the check comes shortly after the impact.
  Steps(40);  // about 0.5 s to land
  EXPECT_FALSE(rbLow->IsSleeping());
  Steps(100);
  EXPECT_NEAR(top->transform->Position().y, 0.75f, 0.03f);  // it lies on the low box
  Steps(300);
  ASSERT_TRUE(rbLow->IsSleeping());
  ground->SetActive(false);  // the floor vanishes under sleeping boxes
  // 0.6 s of free fall is well over 1 m; a body left asleep would still hang at y = 0.25.
  Steps(30);
  EXPECT_LT(low->transform->Position().y, -0.5f);
}

TEST_F(PhysicsTest, TeleportingADynamicBodyMovesIt) {
  auto* item = Box("Item", {0, 0, 0}, glm::vec3(0.2f));
  auto* rb = Dynamic(item);
  rb->SetUseGravity(false);
  rb->SetVelocity({1, 0, 0});
  Steps(10);
  // Overwrites the 0.2 m already travelled in x, so the 0.2 expected at the end comes from the
  // last ten steps alone.
  item->transform->SetPosition({0, 50, 0});
  Steps(10);
  EXPECT_NEAR(item->transform->Position().y, 50.0f, 1e-3);
  EXPECT_NEAR(item->transform->Position().x, 0.2f, 1e-3);  // velocity kept
}

TEST_F(PhysicsTest, LayersThatDoNotCollidePassThrough) {
  hw::Physics::SetLayerCollision(4, 0, false);
  Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  auto* ghost = Box("Ghost", {0, 1, 0}, glm::vec3(0.5f), false, 4);
  Dynamic(ghost);
  // 1.2 s is enough to fall about 7 m; if the layers still collided, the box would stop at y =
  // 0.25.
  Steps(60);
  EXPECT_LT(ghost->transform->Position().y, -1.0f);
}

TEST_F(PhysicsTest, ColliderBoundsFollowTheTransform) {
  auto* g = Box("Zone", {2, 0, 0}, {2, 4, 6});
  auto* box = g->GetComponent<hw::BoxCollider>();
  hw::Bounds b = box->GetBounds();
  EXPECT_NEAR(b.min.x, 1.0f, 1e-5);
  EXPECT_NEAR(b.max.z, 3.0f, 1e-5);
  g->transform->SetEulerAngles({0, 90, 0});
  // No step has run, so the bounds must come from the current transform. A quarter turn swaps the
  // x and z sizes: x now spans -1 to 5 and z -1 to 1.
  b = box->GetBounds();
  EXPECT_NEAR(b.Size().x, 6.0f, 1e-4);
  EXPECT_NEAR(b.Size().z, 2.0f, 1e-4);
  EXPECT_TRUE(b.Contains({4.9f, 1.9f, 0.9f}));
  EXPECT_FALSE(b.Contains({2, 0, 1.1f}));
}

// The same scene stepped twice gives bit-identical poses.
std::vector<glm::vec3> RunPile() {
  // Local to the call, so each run starts from a fresh world and nothing carries over from the one
  // before.
  hw::World world;
  world.CreateScene("Pile");
  world.AddModule<hw::PhysicsWorld>();
  hw::Time::fixedDeltaTime = kStep;
  auto* ground = hw::GameObject::Create("Ground");
  ground->transform->SetPosition({0, -0.5f, 0});
  ground->AddComponent<hw::BoxCollider>()->size = {20, 1, 20};
  // Applies the size at once, so the first step already works with the full ground instead of the
  // default box.
  ground->GetComponent<hw::BoxCollider>()->Refresh();
  std::vector<hw::GameObject*> boxes;
  for (int i = 0; i < 12; ++i) {
    auto* g = hw::GameObject::Create("B" + std::to_string(i));
    // Uneven offsets and tilts make the boxes topple and touch in many ways. Box 5, for example,
    // starts at (0.26, 3.5, 0.07).
    g->transform->SetPosition({0.13f * float(i % 3), 0.6f * float(i) + 0.5f, 0.07f * float(i % 4)});
    g->transform->SetEulerAngles({float(i) * 7.0f, float(i) * 13.0f, 0});
    g->AddComponent<hw::BoxCollider>()->size = glm::vec3(0.5f);
    g->GetComponent<hw::BoxCollider>()->Refresh();
    g->AddComponent<hw::Rigidbody>();
    boxes.push_back(g);
  }
  for (int i = 0; i < 150; ++i) world.Step(kStep);
  std::vector<glm::vec3> out;
  // The positions are copied out here because the world ends with this function.
  for (auto* g : boxes) out.push_back(g->transform->Position());
  return out;
}

TEST(PhysicsDeterminism, SameInputsSameResult) {
  hw::Physics::ResetSettings();
  std::vector<glm::vec3> a = RunPile();
  std::vector<glm::vec3> b = RunPile();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    // Exact equality, with no tolerance: even a difference in the last bit counts as a failure.
    EXPECT_EQ(a[i].x, b[i].x);
    EXPECT_EQ(a[i].y, b[i].y);
    EXPECT_EQ(a[i].z, b[i].z);
  }
}

}  // namespace
}  // namespace hwtest

namespace hwtest {
namespace {

TEST(PhysicsModule, ObjectsBuiltBeforeTheModuleJoinIt) {
  hw::Physics::ResetSettings();
  hw::World world;
  world.CreateScene("Late");
  auto* g = hw::GameObject::Create("Wall");
  g->transform->SetPosition({0, 0, 5});
  g->AddComponent<hw::BoxCollider>()->size = {4, 4, 1};
  auto* item = hw::GameObject::Create("Item");
  item->transform->SetPosition({0, 3, 0});
  item->AddComponent<hw::SphereCollider>();
  auto* rb = item->AddComponent<hw::Rigidbody>();
  hw::RaycastHit hit;
  EXPECT_FALSE(hw::Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));  // no physics yet: nothing to hit
  world.AddModule<hw::PhysicsWorld>();
  // Cast straight after AddModule with no step between, so the module must take in existing
  // colliders as it is added.
  ASSERT_TRUE(hw::Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3);
  for (int i = 0; i < 10; ++i) world.Step(0.02);
  // 0.2 s of gravity gives about -1.96 m/s, so the body made before the module is simulated too.
  EXPECT_LT(rb->Velocity().y, -1.0f);
}

}  // namespace
}  // namespace hwtest

namespace hwtest {
namespace {

// Off-centre pushes spin an item; the figures are a 1 m cube of 2 kg (inertia m/6 = 1/3).
TEST_F(PhysicsTest, ForceAtAPointSpinsAndPushesByMassAndInertia) {
  hw::Physics::SetGravity({0, 0, 0});
  struct Case {
    const char* what;
    hw::ForceMode mode;
    glm::vec3 force;
    glm::vec3 at;  // relative to the cube's centre
    int steps;     // Force and Acceleration act over the next step
    glm::vec3 velocity, angular;
  };
  const float dt = kStep;
  // Velocity change on 2 kg equals an impulse of 2, so L = 0.5 * 2 = 1 and w = 3. The force case
  // has a torque of 0.5 * 10 = 5, times 0.02 s = 0.1, and w = 0.1 * 3 = 0.3.
  const Case cases[] = {
      // r x J = (0.5, 0, 0) x (0, 0, 1) = (0, -0.5, 0); w = L / I = -1.5 rad/s about y.
      {"impulse at the edge", hw::ForceMode::Impulse, {0, 0, 1}, {0.5f, 0, 0}, 0, {0, 0, 0.5f}, {0, -1.5f, 0}},
      {"impulse through the centre", hw::ForceMode::Impulse, {0, 0, 1}, {0, 0, 0}, 0, {0, 0, 0.5f}, {0, 0, 0}},
      {"velocity change ignores mass", hw::ForceMode::VelocityChange, {0, 0, 1}, {0.5f, 0, 0}, 0, {0, 0, 1}, {0, -3, 0}},
      // 10 N for one 0.02 s step: 0.2 N*s.
      {"force over a step", hw::ForceMode::Force, {10, 0, 0}, {0, 0.5f, 0}, 1, {0.1f, 0, 0}, {0, 0, -0.3f}},
      {"acceleration ignores mass", hw::ForceMode::Acceleration, {10, 0, 0}, {0, 0, 0}, 1, {0.2f, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* g = Box(c.what, {0, 10, 0}, glm::vec3(1));
    auto* rb = Dynamic(g, 2.0f);
    // Drag would shrink the spin during a step and spoil the figures.
    rb->angularDrag = 0.0f;
    Steps(1);  // the body exists, at rest
    rb->AddForceAtPosition(c.force, g->transform->Position() + c.at, c.mode);
    // Steps the module directly, so the force acts for exactly one dt. Impulse cases have zero
    // steps and are read at once.
    for (int i = 0; i < c.steps; ++i) physics->FixedStep(dt);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(rb->Velocity()[k], c.velocity[k], 2e-3) << "axis " << k;
      EXPECT_NEAR(rb->AngularVelocity()[k], c.angular[k], 5e-3) << "axis " << k;
    }
    // Each case builds its cube at the same spot, so the old one has to go before the next appears
    // or the two would overlap.
    hw::GameObject::Destroy(g);
    Steps(1);
  }
}

TEST_F(PhysicsTest, TorqueAndAngularVelocityTurnTheTransform) {
  hw::Physics::SetGravity({0, 0, 0});
  auto* g = Box("Spinner", {0, 5, 0}, glm::vec3(1));
  auto* rb = Dynamic(g, 2.0f);
  rb->angularDrag = 0.0f;
  Steps(1);
  rb->AddTorque({0, 1, 0}, hw::ForceMode::Impulse);  // L / I = 3 rad/s
  EXPECT_NEAR(rb->AngularVelocity().y, 3.0f, 5e-3);
  // Replaces the 3 rad/s from the torque instead of adding to it.
  rb->SetAngularVelocity({0, glm::radians(90.0f), 0});
  Steps(50);  // one second: a quarter turn
  glm::vec3 fwd = g->transform->Rotation() * glm::vec3(0, 0, 1);
  // The absolute value leaves the sense of the turn open; only the quarter turn from the z axis to
  // the x axis is checked.
  EXPECT_NEAR(std::fabs(fwd.x), 1.0f, 0.02f);
  EXPECT_NEAR(fwd.z, 0.0f, 0.02f);
  EXPECT_NEAR(g->transform->Position().y, 5.0f, 1e-4);  // no push, no drift
}

// A frozen rotation: the off-centre push moves the body as before but turns it not at all,
// whether frozen from the start or switched on a kinematic body made dynamic later.
TEST_F(PhysicsTest, AFrozenRotationTakesPushesWithoutTurning) {
  hw::Physics::SetGravity({0, 0, 0});
  for (bool later : {false, true}) {
    SCOPED_TRACE(later ? "frozen, kinematic first" : "frozen from the start");
    auto* g = Box("Walker", {0, 5, 0}, glm::vec3(1));
    auto* rb = Dynamic(g, 2.0f);
    rb->angularDrag = 0.0f;
    // Written before the first step; in the second round the freeze must also survive the change
    // from kinematic to dynamic.
    rb->freezeRotation = true;
    if (later) rb->SetKinematic(true);
    Steps(1);
    if (later) {
      rb->SetKinematic(false);
      Steps(1);
    }
    rb->AddForceAtPosition({0, 0, 1}, g->transform->Position() + glm::vec3(0.5f, 0, 0), hw::ForceMode::Impulse);
    // 0.5 s at an unfrozen 1.5 rad/s would turn the box 0.75 rad and bring fwd.z down to about
    // 0.73.
    Steps(25);
    EXPECT_NEAR(rb->Velocity().z, 0.5f, 2e-3);
    EXPECT_NEAR(glm::length(rb->AngularVelocity()), 0.0f, 1e-5);
    glm::vec3 fwd = g->transform->Rotation() * glm::vec3(0, 0, 1);
    EXPECT_NEAR(fwd.z, 1.0f, 1e-5);
    hw::GameObject::Destroy(g);
    Steps(1);
  }
  // Unfrozen, the same push spins it (the case above: 1.5 rad/s).
  auto* g = Box("Spinner", {0, 5, 0}, glm::vec3(1));
  auto* rb = Dynamic(g, 2.0f);
  rb->angularDrag = 0.0f;
  Steps(1);
  rb->AddForceAtPosition({0, 0, 1}, g->transform->Position() + glm::vec3(0.5f, 0, 0), hw::ForceMode::Impulse);
  // Shows that the push does cause a spin, so the zero rotation above is due to the freeze and not
  // to a push without torque.
  EXPECT_NEAR(rb->AngularVelocity().y, -1.5f, 5e-3);
}

}  // namespace
}  // namespace hwtest
