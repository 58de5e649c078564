// Trigger enter, stay and exit; collisions and their relative velocity.
#include "PhysicsFixture.h"

namespace hwtest {
namespace {

using Log = std::vector<std::string>;

// Counts consecutive equal entries: {"a", "a", "b"} -> {"a x2", "b"}.
Log Runs(const Log& in) {
  Log out;
  for (size_t i = 0; i < in.size();) {
    size_t j = i;
    while (j < in.size() && in[j] == in[i]) ++j;
    out.push_back(j - i > 1 ? in[i] + " x" + std::to_string(j - i) : in[i]);
    i = j;
  }
  return out;
}

Log Only(const Log& in, const std::string& prefix) {
  Log out;
  for (const auto& s : in)
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  return out;
}

class TriggerTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    zone = Box("Zone", {0, 1, 0}, {2, 2, 2}, true);
    zone->AddComponent<EventLog>(&log);
  }
  hw::GameObject* zone = nullptr;
  Log log;
};

TEST_F(TriggerTest, MoverWalkingThroughEntersStaysAndExits) {
  hw::CharacterMover* m = Mover("Walker", {-4, 0, 0}, 1.8f, 0.3f);
  m->gameObject->AddComponent<EventLog>(&log);
  Walk(m, {2, 0, 0}, 200);  // 8 m: in one side and out of the other
  EXPECT_GT(m->transform->Position().x, 3.5f);
  Log zoneSide = Runs(Only(log, "Zone."));
  ASSERT_EQ(zoneSide.size(), 3u) << ::testing::PrintToString(zoneSide);
  EXPECT_EQ(zoneSide[0], "Zone.Enter:Walker");
  EXPECT_EQ(zoneSide[1].rfind("Zone.Stay:Walker x", 0), 0u);
  EXPECT_EQ(zoneSide[2], "Zone.Exit:Walker");
  // About 2.6 m of overlap (zone plus the capsule) at 2 m/s, one stay per step.
  int stays = std::stoi(zoneSide[1].substr(zoneSide[1].find('x') + 1));
  EXPECT_NEAR(stays, 65, 6);
  // The walker hears the same, naming the zone.
  Log walkerSide = Runs(Only(log, "Walker."));
  ASSERT_EQ(walkerSide.size(), 3u);
  EXPECT_EQ(walkerSide[0], "Walker.Enter:Zone");
  EXPECT_EQ(walkerSide[2], "Walker.Exit:Zone");
  // Each step delivers to the trigger first, then to the walker.
  EXPECT_EQ(log[0], "Zone.Enter:Walker");
  EXPECT_EQ(log[1], "Walker.Enter:Zone");
}

TEST_F(TriggerTest, ObjectDisabledOrDestroyedInsideGetsItsExitAtOnce) {
  auto* box = Box("Crate", {0, 1, 0}, glm::vec3(0.5f));
  box->AddComponent<hw::Rigidbody>()->SetKinematic(true);
  Steps(3);
  EXPECT_EQ(Runs(log), (Log{"Zone.Enter:Crate", "Zone.Stay:Crate x2"}));
  log.clear();
  box->SetActive(false);
  EXPECT_EQ(log, (Log{"Zone.Exit:Crate"}));  // at once, not at the next step
  Steps(2);
  EXPECT_EQ(log, (Log{"Zone.Exit:Crate"}));
  log.clear();
  box->SetActive(true);
  Steps(1);
  EXPECT_EQ(log, (Log{"Zone.Enter:Crate"}));
  log.clear();
  hw::GameObject::Destroy(box);
  world.Step(kStep);  // the stay of this step, then the exit as the object goes at the frame's end
  EXPECT_EQ(log, (Log{"Zone.Stay:Crate", "Zone.Exit:Crate"}));
  log.clear();
  Steps(2);
  EXPECT_TRUE(log.empty());
}

TEST_F(TriggerTest, DisabledTriggerTellsTheObjectsInside) {
  hw::CharacterMover* m = Mover("Walker", {0, 0, 0}, 1.8f, 0.3f);
  m->gameObject->AddComponent<EventLog>(&log);
  Walk(m, {0, 0, 0}, 2);
  log.clear();
  zone->GetComponent<hw::BoxCollider>()->SetEnabled(false);
  // The zone's scripts are still enabled and hear it too.
  EXPECT_EQ(log, (Log{"Walker.Exit:Zone", "Zone.Exit:Walker"}));
  log.clear();
  Walk(m, {0, 0, 0}, 2);
  EXPECT_TRUE(log.empty());
}

TEST_F(TriggerTest, MovedOutByTransformExits) {
  auto* box = Box("Crate", {0, 1, 0}, glm::vec3(0.5f));
  box->AddComponent<hw::Rigidbody>()->SetKinematic(true);
  Steps(1);
  box->transform->SetPosition({5, 1, 0});
  Steps(1);
  EXPECT_EQ(log, (Log{"Zone.Enter:Crate", "Zone.Exit:Crate"}));
}

TEST_F(TriggerTest, StaticCollidersRaiseNoTriggerEvents) {
  Box("Pillar", {0, 1, 0}, glm::vec3(0.5f));
  Steps(5);
  EXPECT_TRUE(log.empty());
}

TEST_F(TriggerTest, LayersThatDoNotCollideDoNotTrigger) {
  hw::Physics::SetLayerCollision(0, 9, false);
  auto* box = Box("Ghost", {0, 1, 0}, glm::vec3(0.5f), false, 9);
  box->AddComponent<hw::Rigidbody>()->SetKinematic(true);
  Steps(3);
  EXPECT_TRUE(log.empty());
  hw::Physics::SetLayerCollision(0, 9, true);
  box->transform->SetPosition({0, 1.1f, 0});  // a fresh pair
  Steps(2);
  EXPECT_EQ(Runs(log), (Log{"Zone.Enter:Ghost", "Zone.Stay:Ghost"}));
}

TEST_F(TriggerTest, HandlerDisablingAnotherColliderMidStep) {
  // Two crates enter in the same step; the first enter switches the second crate off.
  struct Switcher : hw::Component {
    hw::GameObject* victim = nullptr;
    void OnTriggerEnter(hw::Collider*) override {
      if (victim) victim->SetActive(false);
      victim = nullptr;
    }
  };
  auto* a = Box("A", {0.5f, 1, 0}, glm::vec3(0.3f));
  a->AddComponent<hw::Rigidbody>()->SetKinematic(true);
  auto* b = Box("B", {-0.5f, 1, 0}, glm::vec3(0.3f));
  b->AddComponent<hw::Rigidbody>()->SetKinematic(true);
  auto* sw = zone->AddComponent<Switcher>();
  sw->victim = b;
  Steps(2);
  // B entered together with A; whichever came second, it never stays, and exits once if it entered.
  int bEnter = 0, bExit = 0, bStay = 0;
  for (auto& s : log) {
    bEnter += s == "Zone.Enter:B";
    bExit += s == "Zone.Exit:B";
    bStay += s == "Zone.Stay:B";
  }
  EXPECT_EQ(bEnter, bExit);
  EXPECT_EQ(bStay, 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Zone.Stay:A"), 1);
}

// ---- collisions ----

TEST_F(PhysicsTest, ThrownBoxReportsItsImpactSpeedToBothSides) {
  hw::Physics::SetGravity({0, 0, 0});
  Log log;
  auto* wall = Box("Wall", {5, 0, 0}, {0.2f, 3, 3});
  auto* wallLog = wall->AddComponent<EventLog>(&log);
  auto* box = Box("Crate", {0, 0, 0}, glm::vec3(0.5f));
  auto* boxLog = box->AddComponent<EventLog>(&log);
  auto* rb = Dynamic(box, 2.0f);
  rb->AddForce({16, 0, 0}, hw::ForceMode::Impulse);  // 8 m/s for 2 kg
  EXPECT_NEAR(rb->Velocity().x, 8.0f, 1e-4);
  Steps(60);
  ASSERT_EQ(boxLog->collisions.size(), 1u) << ::testing::PrintToString(log);
  ASSERT_EQ(wallLog->collisions.size(), 1u);
  const hw::Collision& c = boxLog->collisions[0];
  EXPECT_EQ(c.collider, wall->GetComponent<hw::BoxCollider>());
  EXPECT_EQ(c.gameObject, wall);
  EXPECT_EQ(c.rigidbody, nullptr);
  EXPECT_NEAR(c.relativeVelocity.x, -8.0f, 0.3f);  // the wall coming at the box
  EXPECT_NEAR(c.relativeVelocity.y, 0.0f, 0.05f);
  EXPECT_NEAR(c.point.x, 4.9f, 0.1f);
  EXPECT_LT(c.normal.x, -0.9f);  // from the wall towards the box
  const hw::Collision& w = wallLog->collisions[0];
  EXPECT_EQ(w.gameObject, box);
  EXPECT_EQ(w.rigidbody, rb);
  EXPECT_NEAR(w.relativeVelocity.x, 8.0f, 0.3f);
  EXPECT_GT(w.normal.x, 0.9f);
  EXPECT_LT(rb->Velocity().x, 1.0f);  // it stopped at the wall
  EXPECT_LT(box->transform->Position().x, 4.9f);
}

// The speed a collision reports is the body's speed before the contact touched it, however
// far from the wall the step before the impact left it (the contact starts slowing a fast
// body one step ahead) and however fast it came: a box, a dart, a heavy crate.
TEST_F(PhysicsTest, AThrownBodyReportsItsImpactSpeedAtEverySpeed) {
  hw::Physics::SetGravity({0, 0, 0});
  struct Case {
    float speed;
    float start;  // where it starts, so the last step before the wall ends at varied gaps
    float size;   // a box's edge, or 0 for a dart (a 5 cm sphere)
    float mass;
  } cases[] = {{2.0f, 0.0f, 0.5f, 2.0f},   {5.0f, 0.13f, 0.5f, 2.0f},  {8.0f, 0.31f, 0.5f, 2.0f},
               {12.0f, 0.07f, 0.5f, 2.0f}, {20.0f, 0.0f, 0.5f, 2.0f},  {20.0f, 0.23f, 0.2f, 2.0f},
               {20.0f, 0.37f, 0.2f, 5.0f}, {30.0f, 0.11f, 0.5f, 1.0f}, {60.0f, 0.0f, 0.0f, 0.1f},
               {100.0f, 0.5f, 0.0f, 0.1f}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "Thrown" + std::to_string(n++);
    auto* wall = Box("Wall" + name, {8, 0, 10.0f * float(n)}, {0.3f, 3, 3});
    auto* wallLog = wall->AddComponent<EventLog>();
    hw::GameObject* g = hw::GameObject::Create(name);
    g->transform->SetPosition({c.start, 0, 10.0f * float(n)});
    if (c.size > 0.0f) {
      g->AddComponent<hw::BoxCollider>()->size = glm::vec3(c.size);
    } else {
      g->AddComponent<hw::SphereCollider>()->radius = 0.05f;
    }
    auto* log = g->AddComponent<EventLog>();
    auto* rb = Dynamic(g, c.mass);
    rb->AddForce({c.speed * c.mass, 0, 0}, hw::ForceMode::Impulse);
    Steps(int(8.0f / c.speed / kStep) + 10);
    ASSERT_EQ(log->collisions.size(), 1u) << c.speed << " from " << c.start;
    ASSERT_EQ(wallLog->collisions.size(), 1u) << c.speed << " from " << c.start;
    const glm::vec3 seen = log->collisions[0].relativeVelocity;
    EXPECT_NEAR(seen.x, -c.speed, 0.03f * c.speed) << c.speed << " from " << c.start;
    EXPECT_NEAR(seen.y, 0.0f, 0.01f * c.speed);
    EXPECT_NEAR(seen.z, 0.0f, 0.01f * c.speed);
    EXPECT_NEAR(wallLog->collisions[0].relativeVelocity.x, c.speed, 0.03f * c.speed) << c.speed;
    EXPECT_LT(g->transform->Position().x, 8.0f) << "it stopped at the wall, not through it";
    hw::GameObject::Destroy(g);
    hw::GameObject::Destroy(wall);
    Steps(1);
  }
}

TEST_F(PhysicsTest, FastDartDoesNotPassThroughAThinWall) {
  hw::Physics::SetGravity({0, 0, 0});
  Box("Wall", {10, 0, 0}, {0.1f, 3, 3});
  auto* dart = hw::GameObject::Create("Dart");
  dart->AddComponent<hw::SphereCollider>()->radius = 0.05f;
  auto* rb = Dynamic(dart, 0.1f);
  rb->AddForce({10, 0, 0}, hw::ForceMode::Impulse);  // 100 m/s: 2 m per step
  Steps(30);
  EXPECT_LT(dart->transform->Position().x, 10.0f);
}

}  // namespace
}  // namespace hwtest

namespace hwtest {
namespace {

// A script that leaves something behind when it goes: a crate with a body and a collider,
// in the scene that is unloading, with a spawner of its own. The scene stops that chain by
// letting the last leftovers go without their hooks; the physics world must not keep them.
struct Spawner : hw::Component {
  void OnDestroyed() override {
    hw::GameObject* g = hw::GameObject::Create("Leftover");
    g->transform->SetPosition({0, 1, 0});
    g->AddComponent<hw::BoxCollider>();
    g->AddComponent<hw::Rigidbody>();
    auto* part = hw::GameObject::Create("LeftoverPart", g->transform);
    part->AddComponent<hw::SphereCollider>()->isTrigger = true;
    // And it spawns again: what that leaves goes without its hooks running.
    g->AddComponent<Spawner>();
  }
};

TEST_F(PhysicsTest, ObjectsLeftBehindByAnUnloadingSceneLeaveThePhysicsWorld) {
  Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  auto* zone = Box("Zone", {0, 1, 0}, {4, 4, 4}, true);
  zone->AddComponent<hw::Rigidbody>()->SetKinematic(true);
  hw::Scene& level = world.CreateScene("Level");
  hw::GameObject* g = hw::GameObject::Create("Spawner");
  g->AddComponent<Spawner>();
  auto* crate = Box("Crate", {0, 1, 0}, glm::vec3(0.5f));
  Dynamic(crate);
  Steps(2);
  size_t before = physics->BodyCount();
  world.UnloadScene(level);
  EXPECT_LE(physics->BodyCount(), before - 1);  // the crate went, and nothing it left behind stayed
  Steps(5);  // a step must not touch what went with the scene
  hw::RaycastHit hit;
  EXPECT_TRUE(hw::Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.gameObject->name, "Floor");
}

}  // namespace
}  // namespace hwtest

namespace hwtest {
namespace {

// An item thrown into a zone lands, rests and falls asleep there: it stays inside (no exit),
// and leaves when it is pushed out.
TEST_F(TriggerTest, ItemRestingAsleepInsideNeverExits) {
  auto* steak = Box("Steak", {0.3f, 2.5f, 0}, glm::vec3(0.3f));
  auto* rb = Dynamic(steak, 0.5f);
  Steps(400);
  ASSERT_TRUE(rb->IsSleeping());
  Log zoneSide = Runs(Only(log, "Zone."));
  ASSERT_GE(zoneSide.size(), 1u);
  EXPECT_EQ(zoneSide[0], "Zone.Enter:Steak");
  EXPECT_EQ(std::count(log.begin(), log.end(), "Zone.Exit:Steak"), 0) << ::testing::PrintToString(zoneSide);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Zone.Enter:Steak"), 1);
  log.clear();
  rb->SetVelocity({8, 2, 0});  // kicked out
  Steps(60);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Zone.Exit:Steak"), 1) << ::testing::PrintToString(Runs(log));
}

}  // namespace
}  // namespace hwtest
