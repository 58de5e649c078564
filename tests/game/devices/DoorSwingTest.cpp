// Doors: set-up, the open and close swings, reversing a swing, the navigation obstacle, and
// the neighbour's silent passage.
#include "DoorFixture.h"

#include <cmath>

#include "engine/navigation/NavigationWorld.h"
#include "game/core/TownPlaces.h"

namespace hwtest {
namespace {

// Drives doors through OpenCloseDoor, where false stands for the player's tap and true for the
// enemy's, then steps the world and reads back the result. A test builds its door with fields set
// in a callback, taps it, and lets time run past the end of the swing. A tap sets worked at once,
// while closed, the obstacle and the open event change when a swing completes, so a swing turned
// back must leave them as they were. The fixture's noise, audio, shown and opened record the side
// effects. The last test adds a baked navigation mesh and follows where and how often the leaf's
// obstacle carves it.
TEST_F(DoorTest, SetUpFindsTheLastLeafItsCameraPlaceAndObstacle) {
  hw::GameObject* house = hw::GameObject::Create("House");
  hw::GameObject* g = hw::GameObject::Create("Shed", house->transform);
  // Kept inactive until the tags, leaves and controller are in place, so the door goes live with
  // its whole tree built.
  g->SetActive(false);
  g->tag = "Door";  // the door's own object counts too, but a later one wins
  hw::GameObject* frame = hw::GameObject::Create("Frame", g->transform);
  hw::GameObject* first = hw::GameObject::Create("LeafA", frame->transform);
  first->tag = "Door";
  // The obstacle sits on a tagged leaf that loses to LeafB, so a set-up that took any obstacle
  // below the door would fail the null check at the end.
  first->AddComponent<hw::NavMeshObstacle>();
  hw::GameObject* last = hw::GameObject::Create("LeafB", g->transform);
  last->tag = "Door";
  hw::GameObject* place = hw::GameObject::Create("CameraPlace", last->transform);
  auto* d = g->AddComponent<DoorController>();
  g->SetActive(true);
  Step();
  EXPECT_EQ(d->doorTransform, last->transform);
  EXPECT_EQ(d->keyHoleCameraPlace, place->transform);
  EXPECT_EQ(d->Obstacle(), nullptr) << "the obstacle is the leaf's own, not another tagged object's";
}

TEST_F(DoorTest, IdIsTheAuthoredOneElseTheScenePathTheSameOnEveryRun) {
  DoorController* authored = Door([](DoorController& d) { d.uID = "2b6f0c1e-9a4d-4c3b-8e21-5f7a9d0c3e14"; }, "A");
  DoorController* derived = Door({}, "B");
  Step();
  EXPECT_EQ(authored->ID, "2b6f0c1e-9a4d-4c3b-8e21-5f7a9d0c3e14");
  EXPECT_EQ(derived->ID, "House/B");
  // The two earlier pointers are not used past this point. The door is built again under the same
  // name and parent, and its path alone must give the same ID.
  Restart(false);
  DoorController* again = Door({}, "B");
  Step();
  EXPECT_EQ(again->ID, "House/B") << "a restart must find the same lock";
}

// One swing from closed to open and back, angles in degrees. Clockwise adds openAngle to
// startAngle and counter-clockwise subtracts it: 170 - 90 gives an openYaw of 80.
struct SwingCase {
  const char* name;
  bool clockWise;
  float startAngle;
  int openAngle;
  float openYaw;
};

class DoorSwingTest : public DoorTest, public ::testing::WithParamInterface<SwingCase> {};

TEST_P(DoorSwingTest, OpensToItsAngleThenClosesBackToStart) {
  const SwingCase& c = GetParam();
  Services();
  CountOpenEvents();
  DoorController* d = Door([&](DoorController& x) {
    x.clockWiseOpen = c.clockWise;
    x.startAngle = c.startAngle;
    x.openAngle = c.openAngle;
  });
  Step();
  ASSERT_FALSE(ObstacleOn(d)) << "a closed door does not block paths";

  d->OpenCloseDoor(false);
  EXPECT_TRUE(d->worked);
  EXPECT_TRUE(d->closed) << "closed changes only at the end of a swing";
  EXPECT_FLOAT_EQ(noise->NoiseLevel(), 0.35f);
  // Ten frames in, the leaf is still under way, so its direction is checked and not an exact
  // angle.
  Step(10);
  const float mid = Yaw(d);
  EXPECT_TRUE(c.clockWise ? mid > c.startAngle : mid < c.startAngle) << mid;
  // Longer than a whole swing, so the checks below see its end state.
  Seconds(1.5f);
  EXPECT_FALSE(d->worked);
  EXPECT_FALSE(d->closed);
  EXPECT_NEAR(Yaw(d), c.openYaw, 1e-3f);
  EXPECT_TRUE(ObstacleOn(d));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], d);

  // Cleared so that the 0.35 expected after the closing can't be left over from the opening.
  noise->noiseLevel = 0.0f;
  d->OpenCloseDoor(false);
  Seconds(1.5f);
  EXPECT_TRUE(d->closed);
  EXPECT_FALSE(d->worked);
  EXPECT_NEAR(Yaw(d), c.startAngle, 1e-3f);
  EXPECT_FALSE(ObstacleOn(d));
  EXPECT_FLOAT_EQ(noise->NoiseLevel(), 0.35f) << "the player shuts a door audibly";
  // Still the one event from the opening: closing raises none.
  EXPECT_EQ(opened.size(), 1u);
}

// The last three start away from zero: -100 + 90 = -10, 170 - 90 = 80 and 60 + 110 = 170. Each
// result stays inside the half turn, so it can be compared with the measured yaw without wrapping.
INSTANTIATE_TEST_SUITE_P(Doors, DoorSwingTest,
                         ::testing::Values(SwingCase{"Clockwise", true, 0.0f, 90, 90.0f},
                                           SwingCase{"CounterClockwise", false, 0.0f, 90, -90.0f},
                                           // the leaf reads 260 when closed: normalised to -100
                                           SwingCase{"ClockwiseFromNegative", true, -100.0f, 90, -10.0f},
                                           SwingCase{"CounterClockwiseNearHalfTurn", false, 170.0f, 90, 80.0f},
                                           SwingCase{"ClockwiseUpToNearHalfTurn", true, 60.0f, 110, 170.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The swing may turn the leaf about its vertical axis and nothing else: a roll of 10 degrees set
// beforehand must still be there when the yaw reaches 90.
TEST_F(DoorTest, SwingKeepsTheLeafsPitchAndRoll) {
  DoorController* d = Door();
  d->doorTransform->SetLocalEulerAngles({0, 0, 10});
  d->OpenCloseDoor(false);
  Seconds(1.5f);
  glm::vec3 e = d->doorTransform->LocalEulerAngles();
  EXPECT_NEAR(e.z, 10.0f, 1e-2f);
  EXPECT_NEAR(e.y, 90.0f, 1e-2f);
}

TEST_F(DoorTest, TappingWhileOpeningReversesWhereItStandsWithoutTheOpeningsEnd) {
  Services();
  CountOpenEvents();
  DoorController* d = Door();
  Step();
  d->OpenCloseDoor(false);
  Step(20);
  const float at = Yaw(d);
  // These two bounds make sure the second tap lands in mid-swing; a faster or slower swing stops
  // the test here instead of letting it check the wrong case.
  ASSERT_GT(at, 10.0f);
  ASSERT_LT(at, 80.0f);
  d->OpenCloseDoor(false);
  Step();
  EXPECT_LT(Yaw(d), at) << "the close starts from the current angle";
  // With the leaf between 10 and 80 degrees, a close that started from the full 90 would fail the
  // check above, and one that snapped to 0 would lose at least 10 degrees and fail this one.
  EXPECT_GT(Yaw(d), at - 5.0f) << "no jump";
  EXPECT_TRUE(d->worked);
  Seconds(1.5f);
  EXPECT_TRUE(d->closed);
  EXPECT_FALSE(d->worked);
  EXPECT_NEAR(Yaw(d), 0.0f, 1e-3f);
  EXPECT_TRUE(opened.empty()) << "an interrupted opening raises nothing";
  EXPECT_FALSE(ObstacleOn(d)) << "and never enabled the obstacle";
}

// The mirror case: closed is still false while the door swings shut, yet the tap must reverse the
// closing. The new opening runs to its end, so it counts as a second open event.
TEST_F(DoorTest, TappingWhileClosingOpensAgainAndCompletesTheOpening) {
  CountOpenEvents();
  DoorController* d = Door();
  d->OpenCloseDoor(false);
  Seconds(1.5f);
  ASSERT_FALSE(d->closed);
  d->OpenCloseDoor(false);
  Step(20);
  const float at = Yaw(d);
  ASSERT_LT(at, 80.0f);
  d->OpenCloseDoor(false);
  Seconds(1.5f);
  EXPECT_FALSE(d->closed);
  EXPECT_NEAR(Yaw(d), 90.0f, 1e-3f);
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_TRUE(ObstacleOn(d));
}

// With both locked and closedForEnemy set, the enemy's tap must change nothing: no swing, no
// unlocking, no sound. The obstacle is on although the door is shut.
TEST_F(DoorTest, ALockedDoorClosedForTheEnemyStopsHimAndMakesNoSound) {
  Services();
  const auto rattle = Clip("rattle");
  Enemy({20, 0, 0});
  DoorController* d = Door([&](DoorController& x) {
    x.locked = true;
    x.closedForEnemy = true;
    x.closedSound = rattle;
    x.key = hw::GameObject::Create("Key");
  });
  Step();
  ASSERT_TRUE(ObstacleOn(d)) << "the enemy plans no path through it";
  // Taken after set-up, so the comparison below measures the enemy's tap alone.
  const int noises = noise->noiseCount;
  d->OpenCloseDoor(true);
  // Twice the time other tests allow for a swing, so one that began late would show too.
  Seconds(3.0f);
  EXPECT_TRUE(d->closed);
  EXPECT_FALSE(d->worked);
  EXPECT_TRUE(d->locked);
  EXPECT_EQ(noise->noiseCount, noises);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(audio->Source_3D->OneShotCount(), 0u);
  EXPECT_TRUE(ObstacleOn(d));
}

// Without closedForEnemy the lock does not hold him. Both of his swings run in full and leave
// locked set, but the noise count and the one-shot count stay at zero throughout, even though the
// door has both clips.
TEST_F(DoorTest, TheEnemyOpensALockedDoorNotClosedForHimSilently) {
  Services();
  CountOpenEvents();
  Enemy({20, 0, 0});
  DoorController* d = Door([&](DoorController& x) {
    x.locked = true;
    x.openDoorSound = Clip("open");
    x.closeDoorSound = Clip("close");
  });
  Step();
  d->OpenCloseDoor(true);
  Seconds(1.5f);
  EXPECT_FALSE(d->closed);
  EXPECT_TRUE(d->locked) << "opening does not unlock it";
  EXPECT_EQ(opened.size(), 1u) << "his openings count for the quest line too";
  d->OpenCloseDoor(true);
  Seconds(1.5f);
  EXPECT_TRUE(d->closed);
  EXPECT_EQ(noise->noiseCount, 0);
  EXPECT_EQ(audio->Source_3D->OneShotCount(), 0u);
  EXPECT_TRUE(shown.empty());
}

TEST_F(DoorTest, ThePlayersSwingsPlayTheirSoundsAtTheLeaf) {
  Services();
  DoorController* d = Door([&](DoorController& x) {
    x.openDoorSound = Clip("open");
    x.closeDoorSound = Clip("close");
  });
  // Moves the door 5 units from the origin, so a sound source that was not brought to the leaf
  // shows up in the distance check.
  d->transform->SetPosition({3, 0, 4});
  Step();
  d->OpenCloseDoor(false);
  // No frame passes between the tap and this check: the call itself has to place the source and
  // start the clip.
  EXPECT_EQ(audio->Source_3D->OneShotCount(), 1u) << "the opening sound starts with the swing";
  EXPECT_NEAR(glm::distance(audio->Source_3D->transform->Position(), d->doorTransform->Position()), 0.0f, 1e-4f);
}

// The obstacle is on when the door stands open, or when it is shut with both locked and
// closedForEnemy set. The doors cover neither flag, both flags, the lock alone, and a leaf with no
// obstacle.
TEST_F(DoorTest, ObstacleFollowsTheDoorAndALockAgainstTheEnemy) {
  DoorController* plain = Door({}, "Plain");
  DoorController* enemyProof = Door([](DoorController& x) {
    x.locked = true;
    x.closedForEnemy = true;
  }, "Proof");
  DoorController* lockedOnly = Door([](DoorController& x) { x.locked = true; }, "LockedOnly");
  DoorController* bare = Door({}, "Bare", false);
  Step();
  EXPECT_FALSE(ObstacleOn(plain));
  EXPECT_TRUE(ObstacleOn(enemyProof));
  EXPECT_FALSE(ObstacleOn(lockedOnly)) << "the enemy opens it, so paths may cross it";
  EXPECT_EQ(bare->Obstacle(), nullptr);
  bare->OpenCloseDoor(false);  // a door without an obstacle skips every obstacle step
  plain->OpenCloseDoor(false);
  Seconds(1.5f);
  EXPECT_FALSE(bare->closed);
  EXPECT_TRUE(ObstacleOn(plain));

  // Locked directly while standing open (the shop zone does this): shut, it still blocks.
  enemyProof->locked = false;
  enemyProof->OpenCloseDoor(false);
  Seconds(1.5f);
  ASSERT_FALSE(enemyProof->closed);
  // Only the field is written, with no call to the door, so the closing has to look at the flags
  // itself to leave the obstacle on.
  enemyProof->locked = true;
  enemyProof->OpenCloseDoor(false);
  Seconds(1.5f);
  EXPECT_TRUE(enemyProof->closed);
  EXPECT_TRUE(ObstacleOn(enemyProof));
}

TEST_F(DoorTest, PausedTimeHoldsTheSwing) {
  DoorController* d = Door();
  d->OpenCloseDoor(false);
  Step(10);
  const float at = Yaw(d);
  hw::Time::timeScale = 0.0f;
  Step(30);
  // The time scale is static and outlives this door, so it is put back before the checks.
  hw::Time::timeScale = 1.0f;
  EXPECT_NEAR(Yaw(d), at, 1e-4f);
  EXPECT_TRUE(d->worked);
}

}  // namespace
}  // namespace hwtest

namespace hwtest {
namespace {

// ---- the carve of a swinging door ----

// The leaf's obstacle carves where a swing ends, and not on the frames of the swing (one
// turned back may carve once more where it turned); with the town's settings the carve is
// rebuilt a tile layer per frame.
TEST_F(DoorTest, TheObstacleIsCarvedWhereTheSwingEndsNotAllTheWay) {
  auto* nav = world.AddModule<hw::NavigationWorld>();
  nav->settings = TownPlaces::NavSettings();
  hw::NavMeshGeometry floor;
  floor.AddBox({0, -0.1f, 0}, {20, 0.2f, 20});
  ASSERT_TRUE(nav->Bake(floor).ok);
  DoorController* d = Door();
  hw::NavMeshObstacle* ob = d->Obstacle();
  // Long and thin, so the direction the leaf faces matters to the shape it carves.
  ob->size = {1.0f, 2.0f, 0.1f};
  Step();
  ASSERT_FALSE(ob->IsCarving());
  // Compares the carve with the leaf's pose at the moment of the call. The yaw comes from the
  // leaf's forward vector, and the remainder drops whole turns, so pi and -pi count as the same
  // heading.
  auto expectCarvedAtTheLeaf = [&] {
    const hw::Transform* leaf = ob->transform;
    const glm::vec3 f = leaf->Rotation() * glm::vec3(0, 0, 1);
    EXPECT_NEAR(std::remainder(ob->CarvedYaw() - std::atan2(f.x, f.z), 2.0f * float(M_PI)), 0.0f, 1e-3f);
    EXPECT_LT(glm::distance(ob->CarvedCenter(), leaf->TransformPoint(ob->center)), 1e-3f);
  };

  d->OpenCloseDoor(false);
  int versions = 0;
  // Steps until the swing ends by itself. The body runs before each step, so the step that clears
  // worked is not looked at here, and a carve begun on that last frame does not count against the
  // swing.
  for (uint32_t last = nav->MeshVersion(); d->worked; Step()) {
    EXPECT_EQ(ob->CarveCount(), 0) << "nothing is carved while the leaf swings";
    versions += nav->MeshVersion() != last, last = nav->MeshVersion();
  }
  Step(4);  // the layers it touches, one a frame
  EXPECT_TRUE(ob->IsCarving());
  EXPECT_EQ(ob->CarveCount(), 1);
  expectCarvedAtTheLeaf();
  EXPECT_EQ(versions, 0);

  // Half shut, then opened again: the carve stays where it was, and it is still right.
  d->OpenCloseDoor(false);
  Step(30);
  d->OpenCloseDoor(false);
  Seconds(1.5f);
  Step(4);
  EXPECT_FALSE(d->worked);
  // The count is a running total that already holds one carve from the first opening, so this
  // leaves at most two for the half closing and the reopening.
  EXPECT_LE(ob->CarveCount(), 3) << "a few carves for the two swings, not one a frame";
  expectCarvedAtTheLeaf();
  const int carves = ob->CarveCount();

  // Shut: no carve at all (the neighbour may open it).
  d->OpenCloseDoor(false);
  Seconds(1.5f);
  EXPECT_TRUE(d->closed);
  EXPECT_FALSE(ob->IsCarving());
  // Taking the carve away is not counted as a carve, so the total stays put while IsCarving turns
  // false.
  EXPECT_EQ(ob->CarveCount(), carves);
}

}  // namespace
}  // namespace hwtest
