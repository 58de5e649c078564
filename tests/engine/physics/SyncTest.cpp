// Bodies follow only what changed: a moved transform (its own, an ancestor's, a new parent's)
// or a shape field written in place. Each case changes one thing after the world has settled
// and checks a ray sees it at the next step, so a change the sync misses fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "PhysicsFixture.h"
#include "support/CountingNew.h"

namespace hwtest {
namespace {

class SyncTest : public PhysicsTest {
 protected:
  // The distance a ray from the origin along +Z travels before it hits anything (-1: nothing).
  float Hit() {
    hw::RaycastHit hit;
    return hw::Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f) ? hit.distance : -1.0f;
  }
};

struct SyncCase {
  const char* name;
  // Builds on a settled world with a 1 m static box `box` at z = 5 under `shelf` (at the
  // origin), and `other`, an empty object at z = 20.
  std::function<void(hw::GameObject* box, hw::GameObject* shelf, hw::GameObject* other)> change;
  float expected;  // the ray's distance after one step
};

TEST_F(SyncTest, EveryKindOfChangeReachesTheBodyAtTheNextStep) {
  const SyncCase cases[] = {
      {"moved static collider", [](auto* box, auto*, auto*) { box->transform->SetPosition({0, 0, 8}); }, 7.5f},
      {"resized box", [](auto* box, auto*, auto*) { box->template GetComponent<hw::BoxCollider>()->size = {1, 1, 3}; },
       3.5f},
      {"moved centre", [](auto* box, auto*, auto*) { box->template GetComponent<hw::BoxCollider>()->center = {0, 0, 2}; },
       6.5f},
      {"made a trigger (rays ignore it)",
       [](auto* box, auto*, auto*) { box->template GetComponent<hw::BoxCollider>()->isTrigger = true; }, -1.0f},
      {"parent moved", [](auto*, auto* shelf, auto*) { shelf->transform->SetPosition({0, 0, 2}); }, 6.5f},
      {"grandparent moved",
       [](auto*, auto* shelf, auto* other) {
         shelf->transform->SetParent(other->transform, true);  // the box stays where it is
         other->transform->SetPosition({0, 0, 22});            // then the whole line moves 2 m
       },
       6.5f},
      {"parent turned",
       [](auto*, auto* shelf, auto*) { shelf->transform->SetLocalEulerAngles({0, 180, 0}); },  // the box goes behind
       -1.0f},
      {"parent scaled", [](auto*, auto* shelf, auto*) { shelf->transform->SetLocalScale({1, 1, 2}); },
       9.0f},  // centre at 10, twice as deep
      {"re-parented, local pose kept",
       [](auto* box, auto*, auto* other) { box->transform->SetParent(other->transform, false); }, 24.5f},
      {"disabled", [](auto* box, auto*, auto*) { box->template GetComponent<hw::BoxCollider>()->SetEnabled(false); },
       -1.0f},
  };
  for (const SyncCase& c : cases) {
    SCOPED_TRACE(c.name);
    hw::World::Get().UnloadAll();
    world.CreateScene("Case");
    hw::GameObject* shelf = hw::GameObject::Create("Shelf");
    hw::GameObject* box = hw::GameObject::Create("Box", shelf->transform);
    box->transform->SetLocalPosition({0, 0, 5});
    box->AddComponent<hw::BoxCollider>();
    hw::GameObject* other = hw::GameObject::Create("Other");
    other->transform->SetPosition({0, 0, 20});
    Steps(3);
    ASSERT_NEAR(Hit(), 4.5f, 1e-3);
    c.change(box, shelf, other);
    Steps(1);
    EXPECT_NEAR(Hit(), c.expected, 1e-3);
    // And it stays in step on later frames, with nothing else changing.
    Steps(2);
    EXPECT_NEAR(Hit(), c.expected, 1e-3);
  }
}

// The other shapes' own fields, written in place on a settled world.
TEST_F(SyncTest, SphereAndCapsuleFieldsChangedInPlaceReachTheBody) {
  hw::GameObject* ball = hw::GameObject::Create("Ball");
  ball->transform->SetPosition({0, 0, 5});
  auto* sphere = ball->AddComponent<hw::SphereCollider>();
  hw::GameObject* post = hw::GameObject::Create("Post");
  post->transform->SetPosition({0, 0, 15});
  auto* capsule = post->AddComponent<hw::CapsuleCollider>();  // upright, 2 m, radius 0.5
  Steps(3);
  ASSERT_NEAR(Hit(), 4.5f, 1e-3);
  sphere->radius = 1.0f;
  Steps(1);
  EXPECT_NEAR(Hit(), 4.0f, 1e-3);
  ball->SetActive(false);
  Steps(1);
  EXPECT_NEAR(Hit(), 14.5f, 1e-3);
  capsule->direction = 2;  // along the ray now: its near cap at 15 - 1
  Steps(1);
  EXPECT_NEAR(Hit(), 14.0f, 1e-3);
  capsule->height = 4.0f;
  Steps(1);
  EXPECT_NEAR(Hit(), 13.0f, 1e-3);
  capsule->radius = 1.0f;
  capsule->direction = 1;  // upright again, fatter: a ball of radius 1
  Steps(1);
  EXPECT_NEAR(Hit(), 14.0f, 5e-3);  // Bullet's margin on a round shape
}

// A static trigger moved onto a character standing still: the pair starts at once.
TEST_F(SyncTest, MovedStaticTriggerFindsACharacterStandingStill) {
  std::vector<std::string> log;
  Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  hw::CharacterMover* m = Mover("Walker", {0, 0, 0});
  m->gameObject->AddComponent<EventLog>(&log);
  hw::GameObject* zone = Box("Zone", {5, 1, 0}, {2, 2, 2}, true);
  Walk(m, {0, 0, 0}, 5);
  ASSERT_TRUE(log.empty());
  zone->transform->SetPosition({0, 1, 0});
  Steps(1);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "Walker.Enter:Zone");
  zone->transform->SetPosition({5, 1, 0});
  log.clear();
  Steps(1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log.front(), "Walker.Exit:Zone");
}

// A dynamic body that came to rest is not pushed around by its own write-back: it sleeps,
// and a static box built under it later wakes nothing by standing still.
TEST_F(SyncTest, ARestingBodyFallsAsleepAndStaysAsleep) {
  Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  hw::Rigidbody* crate = Dynamic(Box("Crate", {0, 0.5f, 0}, glm::vec3(1.0f)));
  Steps(200);
  ASSERT_TRUE(crate->IsSleeping());
  Box("Far", {8, 0.5f, 8}, glm::vec3(1.0f));
  Steps(20);
  EXPECT_TRUE(crate->IsSleeping());
}

// Counts the trigger events its object hears, without building strings.
struct Counter : hw::Component {
  int events = 0;
  void OnTriggerEnter(hw::Collider*) override { ++events; }
  void OnTriggerExit(hw::Collider*) override { ++events; }
};

// A level of static boxes, items at rest and asleep, a platform carried back and forth through a
// trigger, a character walking: once warmed up, physics steps allocate nothing.
TEST_F(SyncTest, SteppingAllocatesNothing) {
  if (!hw::test::kCountingNew) GTEST_SKIP() << "allocations are not counted under the sanitizer";
  Box("Floor", {0, -0.5f, 0}, {80, 1, 80});
  for (int i = 0; i < 200; ++i) Box("Wall", {-30.0f + float(i % 20) * 3.0f, 1, 10.0f + float(i / 20) * 2.0f}, {1, 2, 1});
  for (int i = 0; i < 10; ++i) Dynamic(Box("Item", {-10.0f + 2.0f * float(i), 0.3f, -5}, glm::vec3(0.5f)));
  hw::GameObject* platform = Box("Platform", {0, 0.5f, -10}, {2, 1, 2});
  platform->AddComponent<hw::Rigidbody>()->SetKinematic(true);
  hw::GameObject* gate = Box("Gate", {0, 1, -14}, {4, 2, 1}, true);
  auto* counter = gate->AddComponent<Counter>();
  hw::CharacterMover* m = Mover("Walker", {-5, 0, -20});
  auto cycle = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      float phase = float(i % 120) / 120.0f * 6.2831853f;
      platform->transform->SetPosition({0, 0.5f, -14.0f + 6.0f * std::sin(phase)});
      Walk(m, {std::cos(phase) * 2.0f, 0, 0}, 1);
    }
  };
  cycle(360);  // warm up: every list has grown to what the pattern needs
  const int before = counter->events;
  const long allocations = hw::test::Allocations();
  cycle(240);
  EXPECT_EQ(hw::test::Allocations() - allocations, 0);
  EXPECT_GE(counter->events - before, 4);  // the platform went through the gate both ways, twice
}

}  // namespace
}  // namespace hwtest
