// The zones the neighbour's senses read (safe zone, danger zone, basement) and the clock's
// day and night.
#include "PerceptionFixture.h"

#include "engine/sky/SkyController.h"
#include "game/atmosphere/BasementTriggerController.h"
#include "game/enemy/NavPoint.h"
#include "game/enemy/NeighborPoints.h"

namespace hwtest {
namespace {

class ZoneTriggerTest : public PerceptionTest {
 protected:
  // The position is that of the box's underside, not its middle. The safe zone at {10, 0, 0} with
  // size {4, 2.5, 4} therefore spans x 8 to 12 and y 0 to 2.5.
  hw::GameObject* Trigger(const std::string& name, glm::vec3 bottomCentre, glm::vec3 size) {
    hw::GameObject* g = BoxStandingAt(name, bottomCentre, size);
    g->GetComponent<hw::BoxCollider>()->isTrigger = true;
    return g;
  }
  // Something else than the player walking in: a loose crate.
  hw::GameObject* Crate(glm::vec3 at) {
    hw::GameObject* g = BoxStandingAt("Crate", at, {0.5f, 0.5f, 0.5f});
    // A kinematic body is not pulled by gravity or pushed by contacts, so the crate stays where
    // the test puts it while still counting as a body for triggers.
    g->AddComponent<hw::Rigidbody>()->isKinematic = true;
    return g;
  }
};

// The crate goes in first and must leave the flag false. That way the later change to true can
// only come from the player.
TEST_F(ZoneTriggerTest, SafeZoneHoldsWhileThePlayerIsInside) {
  // Left over from a scene that then unloads: the next scene starts outside.
  hw::Scene& before = world.CreateScene("Before");
  SafeZoneController::onSafeZone = true;
  world.UnloadScene(before);
  Floor();
  Trigger("SafeZone", {10, 0, 0}, {4, 2.5f, 4})->AddComponent<SafeZoneController>();
  M_FPSController* player = Player({0, 0.05f, 0});
  hw::GameObject* crate = Crate({-10, 0, 0});
  Frames(2);
  EXPECT_FALSE(SafeZoneController::onSafeZone) << "false in a new scene";
  crate->transform->SetPosition({10, 0, 0});
  Frames(2);
  EXPECT_FALSE(SafeZoneController::onSafeZone) << "only the player counts";
  player->transform->SetPosition({10, 0.05f, 0});
  Frames(2);
  EXPECT_TRUE(SafeZoneController::onSafeZone);
  player->transform->SetPosition({0, 0.05f, 0});
  Frames(2);
  EXPECT_FALSE(SafeZoneController::onSafeZone);
}

// The box spans x 35 to 65, y 0 to 4 and z -53 to -27. The probes sit 0.1 inside or outside these
// faces: 64.9 is in, 65.1 is out, and a height of 4.1 is above it.
TEST_F(ZoneTriggerTest, DangerZoneIsTheWorldBoundsOfItsBox) {
  DangerousZoneController* zone = DangerZone({50, 0, -40}, {30, 4, 26});
  EXPECT_FALSE(DangerousZoneController::Contains({50, 1, -40})) << "not before the first frame";
  Frames(1);
  // The collider is published through a static pointer that is filled in during the first frame,
  // so Contains answers false until then.
  ASSERT_EQ(DangerousZoneController::boxCollider, zone->GetComponent<hw::BoxCollider>());
  EXPECT_TRUE(DangerousZoneController::Contains({50, 1, -40}));
  EXPECT_TRUE(DangerousZoneController::Contains({64.9f, 0.1f, -27.1f}));
  EXPECT_FALSE(DangerousZoneController::Contains({65.1f, 1, -40}));
  EXPECT_FALSE(DangerousZoneController::Contains({50, 4.1f, -40}));
  // Turned a quarter, the box's axis-aligned bounds turn with it.
  zone->transform->SetEulerAngles({0, 90, 0});
  // After the turn the 30 wide side lies along z, which now runs from -55 to -25. The probe at -54
  // was outside the unturned box, whose edge was at -53.
  EXPECT_TRUE(DangerousZoneController::Contains({50, 1, -54}));
  hw::GameObject::Destroy(zone->gameObject);
  Frames(1);
  // Destroying the zone has to clear the static pointer. Contains then answers false again instead
  // of reading a collider that is gone.
  EXPECT_EQ(DangerousZoneController::boxCollider, nullptr);
  EXPECT_FALSE(DangerousZoneController::Contains({50, 1, -40}));
}

// One trigger is seen by three listeners: the clock's inBasement flag, the enter and exit events
// counted here, and the patrol points, whose list grows from 2 to 3 and shrinks back.
TEST_F(ZoneTriggerTest, BasementTriggerTellsTheClockAndThePatrolPoints) {
  Floor();
  Trigger("BasementZone", {0, -3, 20}, {10, 3, 10})->AddComponent<BasementTriggerController>();
  hw::GameObject::Create("Player_Target");
  hw::GameObject* root = hw::GameObject::Create("NeighborPoints");
  for (int i = 0; i < 2; ++i) {
    hw::GameObject* p = hw::GameObject::Create(std::to_string(i), root->transform);
    p->AddComponent<NavPoint>();
  }
  hw::GameObject* below = hw::GameObject::Create("BasementPoints", root->transform);
  hw::GameObject::Create("2", below->transform)->AddComponent<NavPoint>();
  // NeighborPoints is added after its children exist, so that the two direct points and the one
  // under BasementPoints are there when it collects them.
  auto* points = root->AddComponent<NeighborPoints>();
  M_FPSController* player = Player({0, 0.05f, 0});
  int enters = 0, exits = 0;
  int owner = 0;
  // Both subscriptions share one owner and differ in their number, which lets UnsubscribeAll
  // remove them by owner at the end.
  BasementTriggerController::EnterToBasement.Subscribe(hw::EventKey::Of(&owner, 0), [&] { ++enters; });
  BasementTriggerController::ExitFromBasement.Subscribe(hw::EventKey::Of(&owner, 1), [&] { ++exits; });
  Frames(2);
  ASSERT_EQ(points->navPoints->size(), 2u);
  Crate({0, -2, 20});
  Frames(2);
  EXPECT_EQ(enters, 0) << "only the player counts";
  // The zone reaches from y -3 to 0 and z 15 to 25, so this position is well inside it.
  player->transform->SetPosition({0, -2.5f, 20});
  Frames(2);
  EXPECT_TRUE(TimeNWeatherController::inBasement);
  EXPECT_EQ(enters, 1);
  EXPECT_TRUE(points->inBasement);
  EXPECT_EQ(points->navPoints->size(), 3u) << "the basement point joins";
  player->transform->SetPosition({0, 0.05f, 0});
  Frames(2);
  EXPECT_FALSE(TimeNWeatherController::inBasement);
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(points->inBasement);
  EXPECT_EQ(points->navPoints->size(), 2u);
  // Disabled, the points no longer follow.
  points->SetEnabled(false);
  player->transform->SetPosition({0, -2.5f, 20});
  Frames(2);
  // The trigger still raises its event, and enters goes to 2. Only the disabled component ignores
  // it, so inBasement keeps its false from before.
  EXPECT_EQ(enters, 2);
  EXPECT_FALSE(points->inBasement);
  // The events are static while the counters are locals of this test, so the subscriptions must go
  // before it returns.
  BasementTriggerController::EnterToBasement.UnsubscribeAll(&owner);
  BasementTriggerController::ExitFromBasement.UnsubscribeAll(&owner);
}

// The clock: a sky with its hour and the controller reading it after every frame.
class ClockTest : public PerceptionTest {
 protected:
  // The hour is set and the counters are subscribed before any frame runs. The controller may
  // raise dayStart in its very first frame, and a later subscription would miss it.
  void Build(float hour) {
    hw::GameObject* g = hw::GameObject::Create("Sky");
    sky = g->AddComponent<hw::SkyController>();
    sky->hour = hour;
    g->AddComponent<TimeNWeatherController>();
    TimeNWeatherController::dayStart.Subscribe(hw::EventKey::Of(this, 0), [this] { ++days; });
    TimeNWeatherController::nightStart.Subscribe(hw::EventKey::Of(this, 1), [this] { ++nights; });
  }
  // The subscriptions capture this and the events outlive the fixture, so they are removed before
  // the base class tears the world down.
  void TearDown() override {
    TimeNWeatherController::dayStart.UnsubscribeAll(this);
    TimeNWeatherController::nightStart.UnsubscribeAll(this);
    PerceptionTest::TearDown();
  }
  hw::SkyController* sky = nullptr;
  int days = 0, nights = 0;
};

// The day flag starts false, so noon in the first frame is already a change and raises dayStart.
// Further frames at the same hour raise nothing.
TEST_F(ClockTest, FirstFrameByDayRaisesDayStartByNightNothing) {
  Build(12.0f);
  Frames(1);
  EXPECT_TRUE(TimeNWeatherController::day);
  EXPECT_EQ(days, 1);
  Frames(5);
  EXPECT_EQ(days, 1) << "once per change";
  sky->hour = 3.0f;
  Frames(1);
  EXPECT_FALSE(TimeNWeatherController::day);
  EXPECT_EQ(nights, 1);
}

// At 22:00 the hour agrees with the initial false flag. There is no change to report, so neither
// event is raised, although it is night.
TEST_F(ClockTest, StartingAtNightRaisesNothing) {
  Build(22.0f);
  Frames(3);
  EXPECT_FALSE(TimeNWeatherController::day);
  EXPECT_EQ(days + nights, 0);
}

// The day includes 6.0 and excludes 20.0. An hour of 24.0 counts as night, just as 0.0 does.
TEST_F(ClockTest, DayIsSixToBeforeTwenty) {
  struct {
    float hour;
    bool day;
  } cases[] = {{5.999f, false}, {6.0f, true}, {19.99f, true}, {20.0f, false}, {0.0f, false}, {24.0f, false}};
  // The noon given here is never seen by the controller, because the first row overwrites it
  // before any frame runs.
  Build(12.0f);
  for (auto& c : cases) {
    sky->hour = c.hour;
    Frames(1);
    EXPECT_EQ(TimeNWeatherController::day, c.day) << c.hour;
  }
  // Started at 5.999 with day false: nothing until 6:00, then one switch each way.
  EXPECT_EQ(days, 1);
  // Over the six rows the flag turns true once, at 6.0, and false once, at 20.0. The rows between
  // and after keep it as it was.
  EXPECT_EQ(nights, 1);
}

}  // namespace
}  // namespace hwtest
