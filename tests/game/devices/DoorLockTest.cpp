// Doors: the locked rattle and its pop-ups, keys and the key hold, the code lock, and what
// the settings store keeps across a restart.
#include "DoorFixture.h"

#include <tuple>

#include "game/devices/OpenLockDoorFromAnotherObj.h"
#include "game/devices/ShopDoorHelper.h"

namespace hwtest {
namespace {

// Sets up two keys of type Key, of which only one is bound to the door, so tests can tell "some
// key" from "the right key". A test puts an object in the player's hands through the M_Inventory
// statics, calls OpenCloseDoor or UsedProcess on the door, lets frames pass, and then reads the
// lock, the recorded pop-up lines, the noise count and the settings store.
class DoorLockTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    Services();
    key = hw::GameObject::Create("FrontDoorKey");
    other = hw::GameObject::Create("BarnKey");
    keyItem.type = InventoryObjType::Key;
    otherItem.type = InventoryObjType::Key;
  }
  DoorController* LockedDoor(bool closedForEnemy = false) {
    return Door([&](DoorController& x) {
      x.locked = true;
      x.closedForEnemy = closedForEnemy;
      x.key = key;
      x.closedSound = Clip("rattle");
      x.useKeySound = Clip("turn");
      // With a usage time of 1 s, the seconds held equal the filled share of the bar: 0.5 s gives
      // 0.5.
      x.usageTime = 1.0f;
    });
  }
  void Hold(hw::GameObject* obj, InventoryItem* item) {
    // The object and its item describe the same held thing, so both statics are set together.
    M_Inventory::objInHands = obj;
    M_Inventory::currentInvItem = item;
  }
  // The use button pressed while the player looks at the door: the HUD hands the press to
  // the targeted door, and its release to the same door.
  void PressUseOn(DoorController* d) {
    PlayerRaycaster::interactTarget = PlayerRaycaster::FindInteractable(d->gameObject);
    hud->UseGrabBtnDown();
  }
  void ReleaseUse() { hud->UseGrabBtnUp(); }
  double ShownAt(const std::string& name) const {
    for (auto& s : shown)
      if (s.name == name) return s.at;
    return -1.0;
  }

  hw::GameObject* key = nullptr;
  hw::GameObject* other = nullptr;
  InventoryItem keyItem, otherItem;
};

// The distances lie on both sides of the hearing rule: 3 gives no noise, 6 and 10 do, and a
// missing neighbour counts like a far one. The "NeedKey" line does not depend on distance; it is
// left out when the thing in hand is of type Key, even if it is the wrong key.
struct RattleCase {
  const char* name;
  float enemyDistance;  // from the leaf; <0: no neighbour in the scene
  bool keyTypeInHand;
  bool expectNoise;
  bool expectNeedKey;
};

class DoorRattleTest : public DoorLockTest, public ::testing::WithParamInterface<RattleCase> {};

TEST_P(DoorRattleTest, LockedThenNeedKeyUnlessAKeyIsInHandQuietNearTheEnemy) {
  const RattleCase& c = GetParam();
  DoorController* d = LockedDoor();
  Step();
  // Measured from the leaf, which sits half a unit to the side of the door object, so the door has
  // to be built first.
  if (c.enemyDistance >= 0.0f) Enemy(d->doorTransform->Position() + glm::vec3(c.enemyDistance, 0, 0));
  if (c.keyTypeInHand) Hold(other, &otherItem);
  const double t0 = hw::Time::time;
  d->OpenCloseDoor(false);
  Step();
  EXPECT_TRUE(d->closed);
  EXPECT_FALSE(d->worked);
  EXPECT_EQ(audio->Source_3D->OneShotCount(), 1u) << "the rattle plays at the leaf";
  EXPECT_EQ(noise->noiseCount, c.expectNoise ? 1 : 0);
  if (c.expectNoise) {
    EXPECT_FLOAT_EQ(noise->NoiseLevel(), 0.3f);
  }
  // Longer than the 2.1 s after which "NeedKey" follows, so its absence in the last case means it
  // was held back and not merely late.
  Seconds(3.0f);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].name, "Locked");
  if (c.expectNeedKey) {
    ASSERT_EQ(ShownNames(), (std::vector<std::string>{"Locked", "NeedKey"}));
    // The fixture records a line at the end of the frame that shows it, hence the tolerance of two
    // frames, about 0.03 s.
    EXPECT_NEAR(shown[1].at - t0, 2.1, 2 * kFrame);
  } else {
    EXPECT_EQ(ShownNames(), std::vector<std::string>{"Locked"});
  }
}

INSTANTIATE_TEST_SUITE_P(Doors, DoorRattleTest,
                         ::testing::Values(RattleCase{"NoEnemyEmptyHands", -1.0f, false, true, true},
                                           RattleCase{"EnemyFarEmptyHands", 6.0f, false, true, true},
                                           RattleCase{"EnemyNear", 3.0f, false, false, true},
                                           RattleCase{"AnyKeyInHand", 10.0f, true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoorLockTest, ALockedDoorWithoutAKeyOnlySaysLocked) {
  // No key is bound to this door, so there is none to ask for and "NeedKey" does not follow.
  DoorController* d = Door([](DoorController& x) { x.locked = true; });
  Step();
  d->OpenCloseDoor(false);
  Seconds(3.0f);
  EXPECT_EQ(ShownNames(), std::vector<std::string>{"Locked"});
}

TEST_F(DoorLockTest, ALockedCodeDoorOpensThePanelInstead) {
  DoorController* d = Door([](DoorController& x) {
    x.locked = true;
    x.isCodeLock = true;
    x.code = {0, 0, 0, 0};
  });
  Step();
  ASSERT_FALSE(codePanel->gameObject->ActiveSelf()) << "the HUD hides the panel at start";
  d->OpenCloseDoor(false);
  Seconds(3.0f);
  EXPECT_TRUE(codePanel->gameObject->ActiveSelf());
  EXPECT_TRUE(shown.empty());
  // There is no neighbour in the scene, the case in which a rattle would be heard. A count of 0
  // therefore shows that the code door skips the rattle altogether.
  EXPECT_EQ(noise->noiseCount, 0);
  EXPECT_TRUE(d->closed);
}

TEST_F(DoorLockTest, TheWrongThingInHandOrAnOpenDoorRefuseTheKey) {
  DoorController* d = LockedDoor();
  Step();
  d->UsedProcess();  // nothing in hand: nothing at all
  Step();
  EXPECT_TRUE(shown.empty());
  Hold(other, &otherItem);
  d->UsedProcess();
  Step();
  EXPECT_EQ(ShownNames(), std::vector<std::string>{"WrongKey"});
  EXPECT_FALSE(d->UsedInProcess());

  // The right key on an open door: a longer message, no change.
  d->locked = false;
  // The lock was cleared directly on the field, so the door opens without any key having been
  // turned.
  d->OpenCloseDoor(false);
  Seconds(1.5f);
  ASSERT_FALSE(d->closed);
  // Both steps are needed. Step() records the visible line whenever the list is empty, so after
  // clear() alone an old pop-up still on screen would be recorded again as the first entry.
  shown.clear();
  hud->HidePopUpFast();
  Hold(key, &keyItem);
  const double t0 = hw::Time::time;
  d->UsedProcess();
  // The message lasts 3 s: it is still up after 2.5 s and gone after 3.5 s, which sets it apart
  // from a shorter one.
  Seconds(2.5f);
  EXPECT_EQ(ShownNames(), std::vector<std::string>{"CloseTheDoorFirst"});
  EXPECT_TRUE(line->gameObject->ActiveSelf()) << "shown for 3 s";
  Seconds(1.0f);
  EXPECT_FALSE(line->gameObject->ActiveSelf());
  EXPECT_GT(hw::Time::time - t0, 3.0);
  EXPECT_FALSE(d->locked);
  EXPECT_FALSE(d->UsedInProcess());
}

TEST_F(DoorLockTest, HoldingTheKeyForTheUsageTimeTogglesAndStoresTheLock) {
  DoorController* d = LockedDoor(true);
  Step();
  // The obstacle needs both conditions, a lock and closedForEnemy, and this door has both.
  ASSERT_TRUE(ObstacleOn(d));
  ASSERT_EQ(hw::Settings::GetInt(d->ID, -1), 1);
  Hold(key, &keyItem);
  // One call starts the turning; after that the frames move it forward without further calls.
  d->UsedProcess();
  EXPECT_TRUE(d->UsedInProcess());
  Seconds(0.5f);
  // 30 of 60 frames have run. The tolerance of 0.05 equals three frames.
  EXPECT_NEAR(bar->fillAmount, 0.5f, 0.05f);
  EXPECT_TRUE(d->locked);
  EXPECT_TRUE(audio->Source_2D->IsPlaying()) << "the key turns audibly";
  // Brings the hold to 1.1 s, six frames past the usage time, so rounding of the frame time cannot
  // decide the result.
  Seconds(0.6f);
  EXPECT_FALSE(d->locked);
  EXPECT_FALSE(d->UsedInProcess());
  EXPECT_EQ(hw::Settings::GetInt(d->ID, -1), 0);
  EXPECT_FLOAT_EQ(bar->fillAmount, 0.0f);
  EXPECT_FALSE(ObstacleOn(d)) << "unlocked, the enemy may pass";
  EXPECT_EQ(M_Inventory::objInHands, key) << "the key is never used up";

  d->UsedProcess();  // the same key locks it again, from zero
  // Read before any frame has run, so the start itself must have put the progress back from the
  // finished turn.
  EXPECT_LT(d->usedProgress, 0.05f);
  Seconds(1.1f);
  EXPECT_TRUE(d->locked);
  EXPECT_EQ(hw::Settings::GetInt(d->ID, -1), 1);
  EXPECT_TRUE(ObstacleOn(d));
}

TEST_F(DoorLockTest, ReleasingEarlyLeavesTheLockAndEmptiesTheBar) {
  DoorController* d = LockedDoor();
  Step();
  Hold(key, &keyItem);
  // The press goes through the HUD because the release does too: ReleaseUse reaches the door that
  // took the press. UsedProcess then starts the turning.
  PressUseOn(d);
  d->UsedProcess();
  Seconds(0.6f);
  ASSERT_GT(bar->fillAmount, 0.4f);
  ReleaseUse();
  EXPECT_FALSE(d->UsedInProcess());
  EXPECT_FLOAT_EQ(bar->fillAmount, 0.0f);
  // If the turning still ran, 0.6 s plus 1 s would have passed the usage time and opened the lock.
  Seconds(1.0f);
  EXPECT_TRUE(d->locked);
  EXPECT_EQ(hw::Settings::GetInt(d->ID, -1), 1);

  d->UsedProcess();  // starts again from zero: 0.6 s more is not enough
  // Had the first 0.6 s been kept, the total would be 1.2 s and the door unlocked. Counted from
  // zero it is 0.6 s, and the 0.5 s that follow bring it to 1.1 s.
  Seconds(0.6f);
  EXPECT_TRUE(d->locked);
  Seconds(0.5f);
  EXPECT_FALSE(d->locked);
}

TEST_F(DoorLockTest, ASecondUseWhileTurningStopsTheTurning) {
  DoorController* d = LockedDoor();
  Step();
  Hold(key, &keyItem);
  d->UsedProcessStart(true, 1.0f);
  Seconds(0.3f);
  // The first argument false stops the turning. The progress stays where it stopped, near 0.3, and
  // another 1.5 s must not move it.
  d->UsedProcessStart(false, 1.0f);
  const float progress = d->usedProgress;
  Seconds(1.5f);
  EXPECT_FLOAT_EQ(d->usedProgress, progress);
  EXPECT_TRUE(d->locked);
}

TEST_F(DoorLockTest, SpeedCoefficientScalesTheHold) {
  DoorController* d = LockedDoor();
  Step();
  Hold(key, &keyItem);
  d->UsedProcessStart(true, 2.0f);
  // At coefficient 2 these 0.55 s count as 1.1 s, enough to unlock. At normal speed the door would
  // still be locked.
  Seconds(0.55f);
  EXPECT_FALSE(d->locked);
}

TEST_F(DoorLockTest, TurningTheKeyIsQuietWithTheEnemyNearAndHeardOtherwise) {
  DoorController* d = LockedDoor();
  Step();
  AI_Enemy_Controller* enemy = Enemy(d->doorTransform->Position() + glm::vec3(0, 0, 3.5f));
  Hold(key, &keyItem);
  d->UsedProcess();
  Seconds(0.3f);
  EXPECT_EQ(noise->noiseCount, 0);
  // The enemy moves from 3.5 to 4.5 away during the same turn, so his distance has to be looked at
  // while the key turns and not only when it starts.
  enemy->transform->SetPosition(d->doorTransform->Position() + glm::vec3(0, 0, 4.5f));
  Seconds(0.3f);
  EXPECT_GT(noise->noiseCount, 0);
  EXPECT_FLOAT_EQ(noise->NoiseLevel(), 0.3f);
}

// The release goes to the door the press went to, even when the player has looked away.
TEST_F(DoorLockTest, TheReleaseStopsTheKeyOfTheDoorThePressWentTo) {
  DoorController* d = LockedDoor();
  DoorController* back = Door({}, "Back");
  Step();
  Hold(key, &keyItem);
  PressUseOn(d);
  d->UsedProcess();
  Seconds(0.2f);
  PlayerRaycaster::interactTarget = PlayerRaycaster::FindInteractable(back->gameObject);  // looked away
  ReleaseUse();
  EXPECT_FALSE(d->UsedInProcess());
  EXPECT_FALSE(back->UsedInProcess());
  // UsedProcess is called directly and starts the turning even on a disabled door. The press was
  // not taken, though, so the later release has no door to go to and the turning goes on.
  d->SetEnabled(false);  // a disabled door hears no press
  PressUseOn(d);
  d->UsedProcess();
  ASSERT_TRUE(d->UsedInProcess());
  ReleaseUse();
  EXPECT_TRUE(d->UsedInProcess());
}

// ---- the store ------------------------------------------------------------------------------

TEST_F(DoorLockTest, NewGameStoresTheAuthoredLocksAndAContinuedGameRestoresThem) {
  // Builds the same doors under the same names each time, so that after a restart they find their
  // own entries in the store. Services are left out of the first build because SetUp has already
  // made them; Restart removes them with the scene, so later builds ask for them.
  auto build = [&](bool services) {
    if (services) Services();
    DoorController* byKey = LockedDoor(true);
    DoorController* byButton = Door([](DoorController& x) { x.locked = true; }, "Cellar");
    DoorController* open = Door({}, "Kitchen");
    // The shop zone's own door sits below it, named as the zone expects.
    hw::GameObject* zone = hw::GameObject::Create("ShopZone");
    zone->SetActive(false);
    auto* shop = zone->AddComponent<ShopDoorHelper>();
    hw::GameObject* rear = hw::GameObject::Create("Door_Rear", zone->transform);
    hw::GameObject* leaf = hw::GameObject::Create("Leaf", rear->transform);
    leaf->tag = "Door";
    auto* rearDoor = rear->AddComponent<DoorController>();
    rearDoor->locked = true;
    zone->SetActive(true);
    hw::GameObject* button = hw::GameObject::Create("CellarButton");
    auto* remote = button->AddComponent<OpenLockDoorFromAnotherObj>();
    remote->controllableDoor = byButton;
    Step();
    return std::make_tuple(byKey, byButton, open, rearDoor, shop, remote);
  };
  {
    auto [byKey, byButton, open, rearDoor, shop, remote] = build(false);
    // The default of -1 tells a missing entry apart from a stored 0, which means unlocked.
    EXPECT_EQ(hw::Settings::GetInt(byKey->ID, -1), 1);
    EXPECT_EQ(hw::Settings::GetInt(byButton->ID, -1), 1);
    EXPECT_EQ(hw::Settings::GetInt(open->ID, -1), 0);
    EXPECT_EQ(shop->controlledDoor, rearDoor);
    // Unlock each its own way.
    Hold(key, &keyItem);
    byKey->UsedProcess();
    Seconds(1.1f);
    ASSERT_FALSE(byKey->locked);
    // Unlocks the cellar door without touching the store, as the shop zone does for its rear door
    // below. Only the key's unlock is written.
    remote->UseGrabClick();  // the use button's click with the button targeted
    ASSERT_FALSE(byButton->locked);
    Player();
    shop->OnTriggerEnter(playerBody);
    ASSERT_FALSE(rearDoor->locked);
  }
  Restart(false);
  {
    auto [byKey, byButton, open, rearDoor, shop, remote] = build(true);
    EXPECT_FALSE(byKey->locked) << "a key's unlock is stored";
    EXPECT_FALSE(ObstacleOn(byKey)) << "and the restored lock decides the obstacle";
    EXPECT_TRUE(byButton->locked) << "a button's unlock is not";
    EXPECT_TRUE(rearDoor->locked) << "nor the shop zone's";
    EXPECT_FALSE(open->locked);
  }
  Restart(true);
  {
    hw::Settings::DeleteAll();  // what the quest line does for a new game
    GlobalSettings::SetNewGame(true);
    auto [byKey, byButton, open, rearDoor, shop, remote] = build(true);
    // The 0 stored by the key's unlock is gone, so this lock comes from the value set on the door.
    EXPECT_TRUE(byKey->locked) << "a new game starts from the authored locks";
    EXPECT_TRUE(ObstacleOn(byKey));
  }
}

// Outside a new game the store wins over the authored value: with no entry the door reads as
// unlocked although it was set locked, and the obstacle follows the lock that was read.
TEST_F(DoorLockTest, AContinuedGameWithoutAStoredLockReadsUnlocked) {
  GlobalSettings::SetNewGame(false);
  DoorController* d = LockedDoor(true);
  Step();
  EXPECT_FALSE(d->locked);
  EXPECT_FALSE(ObstacleOn(d));
}

TEST_F(DoorLockTest, AKeyLockedDoorClosedForTheEnemyBlocksHimAfterARestart) {
  DoorController* d = Door([&](DoorController& x) {
    x.closedForEnemy = true;
    x.key = key;
  });
  Step();
  // closedForEnemy alone does not block: the door starts unlocked, so the obstacle is off until
  // the key locks it.
  ASSERT_FALSE(ObstacleOn(d));
  Hold(key, &keyItem);
  d->UsedProcess();
  Seconds(1.1f);
  ASSERT_TRUE(d->locked);
  ASSERT_TRUE(ObstacleOn(d));
  Restart(false);
  // This door is not set locked, so the lock checked below can only come from the store.
  DoorController* again = Door([&](DoorController& x) { x.closedForEnemy = true; });
  Step();
  EXPECT_TRUE(again->locked);
  EXPECT_TRUE(ObstacleOn(again));
  again->OpenCloseDoor(true);
  Seconds(1.5f);
  EXPECT_TRUE(again->closed);
}

// ---- codes ----------------------------------------------------------------------------------

TEST(DoorCode, GeneratorDrawsDigitsFromTheSeededSource) {
  // Equal results after equal seeds mean the generator takes its digits from hw::Random and
  // nothing else.
  hw::Random::Seed(42);
  const std::vector<int> a = DoorController::CodeGenerator(200);
  hw::Random::Seed(42);
  EXPECT_EQ(DoorController::CodeGenerator(200), a);
  ASSERT_EQ(a.size(), 200u);
  std::vector<int> seen(10, 0);
  for (int d : a) {
    ASSERT_GE(d, 0);
    ASSERT_LE(d, 9);
    ++seen[size_t(d)];
  }
  // With 200 draws the chance of a given digit missing is 0.9 to the power 200, below one in a
  // billion, and the fixed seed makes the outcome repeatable.
  for (int n : seen) EXPECT_GT(n, 0) << "every digit 0..9 can come up";
  EXPECT_TRUE(DoorController::CodeGenerator(0).empty());
  EXPECT_EQ(DoorController::CodeString({4, 0, 7, 1}), "4071");
}

class DoorCodeTest : public DoorLockTest {
 protected:
  // The zeros serve only for their number: the door replaces them with as many fresh digits.
  // Whether a code text is bound decides if the code is stored at all.
  DoorController* CodeDoor(bool withText, const char* name = "Basement") {
    hw::Text* text = nullptr;
    if (withText) text = hw::GameObject::Create("CodeNote")->AddComponent<hw::Text>();
    return Door([&](DoorController& x) {
      x.locked = true;
      x.isCodeLock = true;
      x.code = {0, 0, 0, 0, 0};
      x.codeText = text;
    }, name);
  }
};

TEST_F(DoorCodeTest, ANewGameStoresAFreshCodeAndShowsItAContinuedGameReadsItBack) {
  DoorController* d = CodeDoor(true);
  Step();
  ASSERT_EQ(d->code.size(), 5u) << "the authored length fixes the length";
  const std::string digits = DoorController::CodeString(d->code);
  EXPECT_NE(digits, "00000") << "replaced before the first frame";
  // The code has its own entry, with "Code" in front of the ID, beside the lock's entry under the
  // plain ID.
  EXPECT_EQ(hw::Settings::GetString("Code" + d->ID), digits);
  EXPECT_EQ(d->codeText->text, digits);

  Restart(false);
  // Seeded differently from SetUp, so matching digits can only have been read back from the store.
  hw::Random::Seed(999);  // a different draw would give another code
  Services();
  DoorController* again = CodeDoor(true);
  Step();
  EXPECT_EQ(DoorController::CodeString(again->code), digits);
  EXPECT_EQ(again->codeText->text, digits);
}

TEST_F(DoorCodeTest, WithoutACodeTextTheCodeIsFreshOnEveryStart) {
  DoorController* d = CodeDoor(false);
  Step();
  const std::vector<int> first = d->code;
  EXPECT_FALSE(hw::Settings::HasKey("Code" + d->ID));
  Restart(false);
  DoorController* again = CodeDoor(false);
  Step();
  EXPECT_EQ(again->code.size(), 5u);
  // A code read back from the store would make the two equal, even though the second start is a
  // continued game.
  EXPECT_NE(again->code, first);
}

TEST_F(DoorCodeTest, AStoredCodeThatIsNotDigitsIsReplaced) {
  // Written before the door exists because it reads the store when it starts. The text has the
  // right length, five, so checking the length alone would accept it.
  hw::Settings::SetString("Code" + std::string("House/Basement"), "12a45");
  GlobalSettings::SetNewGame(false);
  DoorController* d = CodeDoor(false);
  Step();
  ASSERT_EQ(d->code.size(), 5u);
  // Taking 'a' as a digit by subtracting '0' would give 49, which the upper bound catches.
  for (int x : d->code) {
    EXPECT_GE(x, 0);
    EXPECT_LE(x, 9);
  }
}

}  // namespace
}  // namespace hwtest
