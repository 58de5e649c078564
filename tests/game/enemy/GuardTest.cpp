// The guard animals: their path, their ears and eyes, their steaks, and the item trap, on a
// small fenced yard with real physics and navigation.
#include <map>

#include "PerceptionFixture.h"

#include "engine/physics/Rigidbody.h"
#include "game/enemy/BaseNotMainEnemy.h"
#include "game/enemy/EnemyPath.h"
#include "game/enemy/ItemsTrap.h"
#include "game/inventory/EditorInventoryItem.h"
#include "game/inventory/M_Inventory.h"

namespace hwtest {
namespace {

constexpr glm::vec3 kZoneAt{0, 0, 0};        // bottom centre of the zone's box
constexpr glm::vec3 kZoneSize{30, 4, 26};    // its diagonal is 39.95 m

// Adds the danger zone, the inventory and helpers for guards, paths and items to the perception
// world. Where a test calls Start, its walls and guards are already in place, so the bake takes
// the walls in and the guards live through their deaf time. After that a test drives a guard by
// calling its methods, by setting its state or by letting frames run.
class GuardTest : public PerceptionTest {
 protected:
  void SetUp() override {
    PerceptionTest::SetUp();
    TimeNWeatherController::day = true;
    // The floor reaches 40 m each way, the zone 15 m in x and 13 m in z, which leaves ground
    // outside the zone for things that must not count.
    Floor(40.0f);
    DangerZone(kZoneAt, kZoneSize);
    items = hw::GameObject::Create("InventoryObjects")->transform;
    hw::GameObject* inv = hw::GameObject::Create("Inventory");
    inv->AddComponent<M_Inventory>()->inventoryObjects = items;
  }

  // A dog at `at`, facing `yaw` degrees (0: +Z), with a path of its own when given points.
  BaseNotMainEnemy* Guard(glm::vec3 at, float yaw = 0.0f, const std::vector<glm::vec3>& points = {}) {
    hw::GameObject* g = hw::GameObject::Create("Guard");
    g->transform->SetPosition(at);
    g->transform->SetEulerAngles({0, yaw, 0});
    auto* agent = g->AddComponent<hw::NavMeshAgent>();
    agent->radius = 0.3f;
    agent->height = 0.8f;
    agent->stoppingDistance = 0.5f;
    auto* guard = g->AddComponent<BaseNotMainEnemy>();
    if (!points.empty()) guard->path = Path(points);
    return guard;
  }
  EnemyPath* Path(const std::vector<glm::vec3>& points) {
    hw::GameObject* root = hw::GameObject::Create("GuardPath");
    for (size_t i = 0; i < points.size(); ++i)
      hw::GameObject::Create("P" + std::to_string(i), root->transform)->transform->SetPosition(points[i]);
    // Added after the points, so the whole path already hangs under the root when the component
    // arrives.
    return root->AddComponent<EnemyPath>();
  }
  // An item lying in the world: kinematic where it was put, as the scene authors them.
  InventoryItem* Item(const std::string& name, glm::vec3 at, bool kinematic = true) {
    // The returned pointer leads into the component on this object, so it is good only while the
    // object lives. The box is 0.06 m high, which is why tests put a lying item at y = 0.03.
    hw::GameObject* g = hw::GameObject::Create(name, items);
    g->tag = "InventoryItem";
    g->transform->SetPosition(at);
    g->AddComponent<hw::BoxCollider>()->size = {0.22f, 0.06f, 0.16f};
    g->AddComponent<hw::Rigidbody>()->isKinematic = kinematic;
    auto* e = g->AddComponent<EditorInventoryItem>();
    e->inventoryItem.name = name;
    return &e->inventoryItem;
  }
  // Past the guards' deaf start and the navmesh bake.
  void Start() {
    // 3.2 s is just past the 3 s in which a guard hears nothing and still short of the shortest
    // sit of 5 s, so a guard is still waiting when the test goes on.
    Bake();
    Seconds(3.2f);
  }
  static NoiseInfo Noise(glm::vec3 at, float level) { return NoiseInfo{at, level}; }

  hw::Transform* items = nullptr;
};

// ---- the path ---------------------------------------------------------------------------------

TEST_F(GuardTest, PathIsEveryDescendantInOrderAndDrawsEachEvenly) {
  // The root stands at x = 9 so that drawing it by mistake would show up as a fourth key below. A1
  // hangs under A, which tells the expected order, A, A1, B, from one that goes level by level and
  // gives A, B, A1.
  hw::GameObject* root = hw::GameObject::Create("GuardPath");
  root->transform->SetPosition({9, 0, 9});
  hw::GameObject* a = hw::GameObject::Create("A", root->transform);
  hw::GameObject* a1 = hw::GameObject::Create("A1", a->transform);
  hw::GameObject* b = hw::GameObject::Create("B", root->transform);
  a->transform->SetPosition({1, 0, 0});
  a1->transform->SetPosition({2, 0, 0});
  b->transform->SetPosition({3, 0, 0});
  EnemyPath* path = root->AddComponent<EnemyPath>();
  Frames(1);
  ASSERT_EQ(path->points.size(), 3u) << "the path object itself is not a point";
  EXPECT_EQ(path->points[0], a->transform);
  EXPECT_EQ(path->points[1], a1->transform);
  EXPECT_EQ(path->points[2], b->transform);

  std::map<float, int> drawn;
  for (int i = 0; i < 3000; ++i) {
    const glm::vec3 p = path->GetNextPoint();
    ++drawn[p.x];
    EXPECT_EQ(path->currentPoint->Position(), p);
  }
  ASSERT_EQ(drawn.size(), 3u);
  // With 3000 even draws a point's count spreads by about 26 around 1000, so a margin of 100 is
  // nearly four times the spread.
  for (const auto& [x, n] : drawn) EXPECT_NEAR(n, 1000, 100) << "point at x=" << x;
}

TEST_F(GuardTest, WandersThePathAndSitsBetweenWalks) {
  Player({0, 0, 60});  // far outside the zone
  BaseNotMainEnemy* g = Guard({0, 0, 0}, 0, {{8, 0, 0}, {-8, 0, 4}, {0, 0, -8}});
  Start();
  EXPECT_EQ(g->state, EnemyState::Wait);
  EXPECT_TRUE(g->waiting) << "it starts sitting";
  int walks = 0, sits = 0;
  EnemyState last = g->state;
  // 90 s, one frame at a time, so that each change of state is checked in the frame it shows up,
  // before the guard has moved on.
  for (int i = 0; i < 60 * 90; ++i) {
    Frames(1);
    if (g->state != last) {
      if (g->state == EnemyState::WalkToPoint) {
        ++walks;
        EXPECT_FALSE(g->waiting);
        ASSERT_NE(g->path->currentPoint, nullptr);
        EXPECT_EQ(g->_agent->Destination(), g->path->currentPoint->Position());
      }
      if (g->state == EnemyState::Wait) {
        ++sits;
        EXPECT_TRUE(g->waiting);
        ASSERT_NE(g->path->currentPoint, nullptr);
        // The agent stops 0.5 m short of its destination, hence a limit slightly above that.
        EXPECT_LT(glm::distance(g->transform->Position(), g->path->currentPoint->Position()), 0.6f)
            << "it sits down where it walked to";
      }
      last = g->state;
    }
  }
  // Sits of 5..15 s and walks of a few seconds: several of each in 90 s.
  EXPECT_GE(walks, 4);
  // One fewer than the walks, because time may run out during a walk. The sit at the start is not
  // counted: `last` begins as Wait.
  EXPECT_GE(sits, 3);
}

// ---- hearing ----------------------------------------------------------------------------------

TEST_F(GuardTest, HearingStrengthPicksRunOrWalk) {
  Player({0, 0, 60});
  struct Case {
    const char* what;
    glm::vec3 guardAt;
    glm::vec3 noiseAt;
    float level;
    EnemyState want;
  };
  // Strength is (diagonal - distance) / diagonal * level, and from 0.9 up the guard runs. With a
  // diagonal of about 40 m the rows give 0.975, 0.88, 0.875 and, at 63.5 m, -0.59. In that fourth
  // row the guard itself stands outside the zone and still hears: the place of the noise decides,
  // and x = 16 in the last row is beyond the edge at 15.
  const Case cases[] = {
      {"loud, at its feet: runs", {0, 0, 0}, {1, 0, 0}, 1.0f, EnemyState::RunToPoint},
      {"a little quieter at its feet: (39.95-1)/39.95*0.9 < 0.9, walks", {0, 0, 0}, {1, 0, 0}, 0.9f, EnemyState::WalkToPoint},
      {"loud, but 5 m off: 0.875, walks", {0, 0, 0}, {5, 0, 0}, 1.0f, EnemyState::WalkToPoint},
      {"farther than the zone's diagonal: negative, walks", {-14, 0, 45}, {14, 0, -12}, 1.0f, EnemyState::WalkToPoint},
      {"outside the zone: unheard", {0, 0, 0}, {16, 0, 0}, 1.0f, EnemyState::Wait},
  };
  // Each row has its own guard, since a guard that has heard one noise is no longer waiting for
  // the next.
  std::vector<BaseNotMainEnemy*> guards;
  for (const Case& c : cases) guards.push_back(Guard(c.guardAt));
  Start();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    guards[i]->Hearing(Noise(c.noiseAt, c.level));
    EXPECT_EQ(guards[i]->state, c.want) << c.what;
    if (c.want != EnemyState::Wait) {
      EXPECT_EQ(guards[i]->_agent->Destination(), c.noiseAt) << c.what;
    }
  }
}

TEST_F(GuardTest, HearingIgnoresTheFirstSecondsAChaseAndFarPlayersWhileEating) {
  M_FPSController* player = Player({6, 0, 0});
  BaseNotMainEnemy* g = Guard({0, 0, 0});
  Bake();
  // Not Start, which would already use up the deaf seconds this check needs.
  Frames(2);
  g->Hearing(Noise({1, 0, 0}, 1.0f));
  EXPECT_EQ(g->state, EnemyState::Wait) << "deaf in the scene's first 3 s";
  Seconds(3.2f);

  // The same loud noise is used throughout, so only the state, and later the player's distance,
  // can change the answer.
  g->state = EnemyState::Pursuit;
  g->Hearing(Noise({1, 0, 0}, 1.0f));
  EXPECT_EQ(g->state, EnemyState::Pursuit);

  g->state = EnemyState::Eat;
  g->Hearing(Noise({1, 0, 0}, 1.0f));
  EXPECT_EQ(g->state, EnemyState::Eat) << "the player is 6 m away";
  player->transform->SetPosition({2.5f, 0, 0});
  g->Hearing(Noise({1, 0, 0}, 1.0f));
  EXPECT_EQ(g->state, EnemyState::RunToPoint) << "the player is 2.5 m away";
}

// ---- sight ------------------------------------------------------------------------------------

TEST_F(GuardTest, SightConeByState) {
  struct Case {
    const char* what;
    EnemyState state;
    glm::vec3 playerAt;  // the guard stands at the origin facing +Z
    bool safeZone;
    bool seen;
  };
  // The places are given by angle and range: {6.93, 4} is 8 m off at 60 degrees, {2.83, 2.83} is 4
  // m off at 45. z = 14 is just past the zone's edge at 13, so that row fails by the zone and not
  // by the cone.
  const Case cases[] = {
      {"waiting, 8 m ahead and 60 degrees aside", EnemyState::Wait, {6.93f, 0, 4}, false, true},
      {"waiting, behind", EnemyState::Wait, {0, 0, -6}, false, false},
      {"chasing, behind (all but exactly)", EnemyState::Pursuit, {0.5f, 0, -6}, false, true},
      {"eating, 4 m ahead", EnemyState::Eat, {0, 0, 4}, false, true},
      {"eating, 4 m ahead but 45 degrees aside", EnemyState::Eat, {2.83f, 0, 2.83f}, false, false},
      {"eating, 8 m ahead", EnemyState::Eat, {0, 0, 8}, false, false},
      {"waiting, ahead but outside the zone", EnemyState::Wait, {0, 0, 14}, false, false},
      {"waiting, ahead, in the safe zone", EnemyState::Wait, {0, 0, 6}, true, false},
  };
  M_FPSController* player = Player({0, 0, 60});
  BaseNotMainEnemy* g = Guard({0, 0, 0});
  Start();
  for (const Case& c : cases) {
    player->transform->SetPosition(c.playerAt);
    // No frame runs between the rows, so the moved player has to be handed to physics here, or
    // sight would be tested against the old place.
    hw::Physics::SyncTransforms();
    SafeZoneController::onSafeZone = c.safeZone;
    // Set anew for each row, because a sighting leaves the guard in Pursuit.
    g->state = c.state;
    EXPECT_EQ(g->DetectPlayer(), c.seen) << c.what;
    // A miss right after a hit, as in the second row, also shows that the old target is cleared.
    EXPECT_EQ(g->objOnTarget, c.seen ? player->gameObject : nullptr) << c.what;
    if (c.seen) {
      EXPECT_EQ(g->state, EnemyState::Pursuit) << c.what;
      EXPECT_NEAR(glm::distance(g->lastSightPosition, c.playerAt), 0.0f, 0.01f) << c.what;
    }
  }
}

TEST_F(GuardTest, WallStopsItsSightAndAChaseWithoutSightEndsAfterFiveSeconds) {
  M_FPSController* player = Player({0, 0, 8});
  BoxStandingAt("Wall", {0, 0, 4}, {6, 3, 0.3f});
  BaseNotMainEnemy* g = Guard({0, 0, 0});
  Start();
  EXPECT_FALSE(g->DetectPlayer()) << "behind a wall";
  player->transform->SetPosition({0, 0, 3});
  hw::Physics::SyncTransforms();
  EXPECT_TRUE(g->DetectPlayer());
  // Gone out of the zone at once: the dog runs to where it saw them, which is within
  // reach, and stops there; a player seen far away is looked for for 5 s.
  player->transform->SetPosition({0, 0, 40});
  // About 15.6 m from the guard, too far to reach in the time. With the real sighting 3 m away it
  // would arrive and stop before the five seconds were up.
  g->lastSightPosition = {12, 0, -10};
  // The two waits bracket the limit: still chasing at 4.5 s, given up by 5.5 s.
  Seconds(4.5f);
  EXPECT_EQ(g->state, EnemyState::Pursuit);
  Seconds(1.0f);
  EXPECT_EQ(g->state, EnemyState::Wait);
  EXPECT_TRUE(g->waiting);
}

// ---- steaks -----------------------------------------------------------------------------------

TEST_F(GuardTest, ZoneTriggerListsSteaksThatFallIn) {
  Player({0, 0, 60});
  BaseNotMainEnemy* g = Guard({0, 0, 0});
  Start();
  // Otherwise the sit could end and the guard would set off for the steak.
  g->StartWaitTimer(1000.0f);  // it stays sitting and only keeps its list
  InventoryItem* steak = Item("Steak", {3, 1.0f, 3}, false);
  Item("Key", {-3, 1.0f, 3}, false);
  Item("Steak", {0, 1.0f, 20}, false);  // outside the zone
  Seconds(1.0f);
  ASSERT_EQ(g->distractingObjectsInZone.size(), 1u) << "steaks only, and only in the zone";
  EXPECT_EQ(g->distractingObjectsInZone[0], steak);
  // Thrown out of the zone again.
  steak->rigidBody->SetVelocity({0, 4, 25});
  // From z = 3 at 25 m/s the steak passes the edge at z = 13 after about 0.4 s, while the upward 4
  // m/s still keeps it off the ground.
  Seconds(2.0f);
  EXPECT_TRUE(g->distractingObjectsInZone.empty());
}

TEST_F(GuardTest, GoesForTheNearestReachableSteak) {
  Player({0, 0, 60});
  // A walled pen: the steak in it is the nearest but cannot be reached.
  BoxStandingAt("PenN", {4, 0, 2.5f}, {3.3f, 2, 0.3f});
  // The four walls stand before Start, so the baked navmesh has no way into the pen.
  BoxStandingAt("PenS", {4, 0, -2.5f}, {3.3f, 2, 0.3f});
  BoxStandingAt("PenE", {5.5f, 0, 0}, {0.3f, 2, 5.3f});
  BoxStandingAt("PenW", {2.5f, 0, 0}, {0.3f, 2, 5.3f});
  BaseNotMainEnemy* g = Guard({0, 0, 0});
  Start();
  InventoryItem* penned = Item("Steak", {4, 0.03f, 0});
  InventoryItem* far = Item("Steak", {-11, 0.03f, 6});
  InventoryItem* middle = Item("Steak", {-7, 0.03f, 0});
  InventoryItem* bone = Item("Bone", {-1, 0.03f, 0});
  // From the guard the bone is 1 m away, the penned steak 4 m, the middle one 7 m and the far one
  // 12.5 m. Choosing the middle one therefore takes the item's kind, its reachability and its
  // distance. It is added twice to test that the list holds it once.
  for (InventoryItem* s : {penned, far, middle, bone, middle}) g->AddDistractingItem(s);
  EXPECT_EQ(g->distractingObjectsInZone.size(), 3u) << "each steak once, and steaks only";
  // Cuts the sit short, so the choice of a steak comes within a few frames instead of after 5 to
  // 15 s.
  g->StartWaitTimer(0.1f);
  Seconds(0.3f);
  EXPECT_EQ(g->state, EnemyState::WalkToEat);
  EXPECT_EQ(g->t_item, middle);
  EXPECT_EQ(g->_agent->Destination(), middle->itemTransform->Position());
}

TEST_F(GuardTest, EatsASteakAndPutsItBackWhole) {
  Player({0, 0, 60});
  BaseNotMainEnemy* g = Guard({0, 0, 0}, 90);
  Start();
  InventoryItem* steak = Item("Steak", {-20, 1.2f, 30});  // its place on a table, out of the zone
  // Moved and turned by hand without a frame in between, so the place to return to has to be the
  // one the item was created at, not where it lay when found.
  steak->itemTransform->SetPosition({3, 0.03f, 0});
  steak->itemTransform->SetEulerAngles({0, 70, 0});
  steak->RigidBodyDisabled(false);
  g->AddDistractingItem(steak);
  g->StartWaitTimer(0.1f);
  Seconds(0.3f);
  ASSERT_EQ(g->state, EnemyState::WalkToEat);
  Seconds(4.0f);
  ASSERT_EQ(g->state, EnemyState::Eat);
  EXPECT_LT(glm::distance(g->transform->Position(), steak->itemTransform->Position()), 1.0f);
  const float before = steak->ChargeLevel();
  Seconds(10.0f);
  EXPECT_NEAR(before - steak->ChargeLevel(), 0.1f, 0.002f) << "a hundredth a second";
  EXPECT_TRUE(g->_animator == nullptr || g->_animator->GetBool("Eat_b"));

  // At a hundredth a second this last bit is gone in 0.1 s, so half a second covers the end of the
  // meal.
  steak->ChargeLevel(0.001f);
  Seconds(0.5f);
  EXPECT_EQ(g->state, EnemyState::Wait);
  EXPECT_EQ(g->t_item, nullptr);
  EXPECT_EQ(g->steaksEaten, 1);
  EXPECT_FLOAT_EQ(steak->ChargeLevel(), 1.0f);
  EXPECT_NEAR(glm::distance(steak->itemTransform->Position(), glm::vec3(-20, 1.2f, 30)), 0.0f, 0.01f);
  EXPECT_NEAR(glm::length(steak->itemTransform->EulerAngles()), 0.0f, 0.01f);
  EXPECT_TRUE(steak->RigidBodyDisabled()) << "held at its place as in a new game";
  EXPECT_TRUE(g->distractingObjectsInZone.empty());
}

TEST_F(GuardTest, SteakTakenAwayWhileWalkingToItEndsTheWalk) {
  Player({0, 0, 60});
  BaseNotMainEnemy* g = Guard({0, 0, 0});
  Start();
  InventoryItem* steak = Item("Steak", {8, 0.03f, 0});
  g->AddDistractingItem(steak);
  g->StartWaitTimer(0.1f);
  Seconds(0.3f);
  ASSERT_EQ(g->state, EnemyState::WalkToEat);
  // The object is switched off, not destroyed, so `steak` can still be compared below.
  steak->itemTransform->gameObject->SetActive(false);
  Frames(2);
  // Only the end of this walk is required; what the guard turns to next is left open.
  EXPECT_NE(g->state, EnemyState::WalkToEat);
  EXPECT_NE(g->t_item, steak);
  EXPECT_TRUE(g->distractingObjectsInZone.empty());
}

// ---- the item trap ----------------------------------------------------------------------------

TEST_F(GuardTest, ItemTrapPutsFallenItemsInFrontOfThePlayerAtRest) {
  M_FPSController* player = Player({20, 0, 30});
  player->transform->SetEulerAngles({0, 90, 0});  // facing +X
  hw::GameObject* trap = BoxStandingAt("ItemsTrap", {-20, 0, 30}, {3, 0.5f, 3});
  trap->GetComponent<hw::BoxCollider>()->isTrigger = true;
  auto* t = trap->AddComponent<ItemsTrap>();
  Start();
  InventoryItem* key = Item("Key", {-20, 2.0f, 30}, false);
  // Half a metre inside the trap's edge at x = -18.5, so the rock falls into the same trigger as
  // the key.
  hw::GameObject* rock = BoxStandingAt("Rock", {-19, 2.0f, 30}, {0.2f, 0.2f, 0.2f});
  rock->AddComponent<hw::Rigidbody>();
  // Ends in the frame of the first return, so the key is looked at before gravity can move it
  // again. The limit of 120 frames is 2 s, and the fall takes well under one.
  int frames = 0;
  while (t->returned == 0 && frames++ < 120) Frames(1);
  ASSERT_GE(t->returned, 1);
  // Half a metre ahead of the player, who faces +X at x = 20, and 1 m up.
  EXPECT_NEAR(glm::distance(key->itemTransform->Position(), glm::vec3(20.5f, 1, 30)), 0.0f, 0.05f);
  EXPECT_NEAR(glm::length(key->rigidBody->Velocity()), 0.0f, 1e-4f);
  // Gives the rock time to land. Handed back, it would be near x = 20 instead of -19.
  Seconds(1.0f);
  EXPECT_LT(rock->transform->Position().x, -18.0f) << "only items are handed back";
  EXPECT_LT(rock->transform->Position().y, 0.5f);
}

}  // namespace
}  // namespace hwtest
