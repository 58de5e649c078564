// The scripts beside doors: the doorway trigger the neighbour walks through, the remote unlock
// button, the shop's rear-door zone; and the least sound service the doors play through.
#include "DoorFixture.h"

#include "engine/audio/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/devices/OpenLockDoorFromAnotherObj.h"
#include "game/devices/ShopDoorHelper.h"

namespace hwtest {
namespace {

// Drives doorway triggers by hand: tests pass enemyBody or playerBody straight to OnTriggerEnter
// and OnTriggerExit, so no physics overlap decides the outcome. The current doorway is held in
// statics of DoorTriggerController, shared by all doorways, while playerInThisTrigger belongs to
// one trigger. The subscriptions made in SetUp count the two static events.
class DoorTriggerTest : public DoorTest {
 protected:
  DoorTriggerController* Doorway(const char* name) {
    // Door() has already activated the object when the trigger script is added, so each test runs
    // a frame before it reads t->Door().
    DoorController* d = Door({}, name);
    auto* t = d->gameObject->AddComponent<DoorTriggerController>();
    t->gameObject->AddComponent<hw::BoxCollider>()->isTrigger = true;
    return t;
  }
  void SetUp() override {
    DoorTest::SetUp();
    Services();
    // Keyed by this so that DoorTest::TearDown can remove both with UnsubscribeAll(this). The
    // events are static and the lambdas capture the fixture, so a subscription left behind would
    // point at a destroyed test.
    DoorTriggerController::enterInDoorTrigger.Subscribe(hw::EventKey{this, {}}, [this] { ++enters; });
    DoorTriggerController::exitFromDoorTrigger.Subscribe(hw::EventKey{this, {}}, [this] { ++exits; });
    Enemy({0, 0, 0});
    Player({0, 0, 3});
  }
  static DoorController* Current() { return DoorTriggerController::currentDoorController; }
  static DoorTriggerController* CurrentTrigger() { return DoorTriggerController::currentDoorTriggerCOntroller; }
  int enters = 0, exits = 0;
};

TEST_F(DoorTriggerTest, TheEnemyEnteringAndLeavingMakesTheDoorwayCurrentAndRaisesBoth) {
  DoorTriggerController* t = Doorway("A");
  Step();
  ASSERT_EQ(t->Door(), t->GetComponent<DoorController>());
  t->OnTriggerEnter(enemyBody);  // a collider below the enemy's object is his
  EXPECT_EQ(Current(), t->Door());
  EXPECT_EQ(CurrentTrigger(), t);
  EXPECT_EQ(enters, 1);
  EXPECT_FALSE(t->playerInThisTrigger);
  t->OnTriggerExit(enemyBody);
  EXPECT_EQ(Current(), nullptr);
  EXPECT_EQ(CurrentTrigger(), nullptr);
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(t->Door()->closed) << "a closed door stays closed";
  EXPECT_FALSE(t->Door()->worked);
}

TEST_F(DoorTriggerTest, ThePlayerIsOnlyNotedAndStrangersAreIgnored) {
  DoorTriggerController* t = Doorway("A");
  Step();
  hw::GameObject* crate = hw::GameObject::Create("Crate");
  auto* box = crate->AddComponent<hw::BoxCollider>();
  t->OnTriggerEnter(box);
  EXPECT_FALSE(t->playerInThisTrigger);
  t->OnTriggerEnter(playerBody);
  EXPECT_TRUE(t->playerInThisTrigger);
  EXPECT_EQ(Current(), nullptr);
  EXPECT_EQ(enters, 0);
  t->Door()->OpenCloseDoor(false);
  // Runs 90 frames so that the swing is over before the player leaves. A door still moving is left
  // alone on exit, which would hide a wrong close.
  Seconds(1.5f);
  t->OnTriggerExit(playerBody);
  EXPECT_FALSE(t->playerInThisTrigger);
  Seconds(1.5f);
  EXPECT_FALSE(t->Door()->closed) << "only the enemy shuts doors behind him";
  EXPECT_EQ(exits, 0);
}

TEST_F(DoorTriggerTest, LeavingClosesTheDoorBehindHimEvenWhenAnotherDoorwayBecameCurrent) {
  DoorTriggerController* a = Doorway("A");
  DoorTriggerController* b = Doorway("B");
  Step();
  a->Door()->OpenCloseDoor(true);
  Seconds(1.5f);
  ASSERT_FALSE(a->Door()->closed);
  a->OnTriggerEnter(enemyBody);
  // The enemy now stands in two doorways at once, and the later entry takes over the statics.
  b->OnTriggerEnter(enemyBody);
  ASSERT_EQ(CurrentTrigger(), b);
  // Two things are decided separately on exit: clearing the statics and raising the event depend
  // on a being the current doorway, while the shutting acts on a's own door regardless.
  a->OnTriggerExit(enemyBody);
  EXPECT_EQ(CurrentTrigger(), b) << "leaving a doorway that is not current keeps the current one";
  EXPECT_EQ(Current(), b->Door());
  EXPECT_EQ(exits, 0);
  // Read with no frame in between: worked is set by the exit call itself, and only the swing needs
  // time.
  EXPECT_TRUE(a->Door()->worked) << "the door shuts behind him";
  Seconds(1.5f);
  EXPECT_TRUE(a->Door()->closed);
  // The count runs from the start of the test, so it covers the opening with true as well as the
  // closing.
  EXPECT_EQ(noise->noiseCount, 0) << "silently";
}

TEST_F(DoorTriggerTest, AMovingDoorIsLeftAloneOnExit) {
  DoorTriggerController* t = Doorway("A");
  Step();
  t->Door()->OpenCloseDoor(true);
  // Five frames are about 0.08 s, which catches the door in the middle of its swing.
  Step(5);
  ASSERT_TRUE(t->Door()->worked);
  t->OnTriggerEnter(enemyBody);
  t->OnTriggerExit(enemyBody);
  // Had the exit turned the door round, it would be closed again by the end of these 90 frames.
  Seconds(1.5f);
  EXPECT_FALSE(t->Door()->closed) << "the opening went on to its end";
}

TEST_F(DoorTriggerTest, SceneUnloadAndATriggerGoingClearTheCurrentDoorway) {
  DoorTriggerController* t = Doorway("A");
  Step();
  t->OnTriggerEnter(enemyBody);
  ASSERT_EQ(CurrentTrigger(), t);
  // A trigger destroyed while current gets no OnTriggerExit here, so the statics have to be
  // cleared by its going away.
  hw::GameObject::Destroy(t->gameObject);
  Step();
  EXPECT_EQ(CurrentTrigger(), nullptr);
  EXPECT_EQ(Current(), nullptr);

  DoorTriggerController* u = Doorway("B");
  Step();
  u->OnTriggerEnter(enemyBody);
  ASSERT_EQ(CurrentTrigger(), u);
  // Restart resets the statics and then unloads the scene. The current trigger must not survive
  // that, since u no longer exists afterwards.
  Restart(false);
  EXPECT_EQ(CurrentTrigger(), nullptr);
}

// ---- the remote button and the shop zone ------------------------------------------------------

TEST_F(DoorTest, TheRemoteButtonUnlocksOnlyWhenItIsTheTarget) {
  // Created before Services() so that the button is already in the scene when the HUD gets its
  // first frame there.
  hw::GameObject* grab = hw::GameObject::Create("Grab_Use_Button");
  grab->AddComponent<hw::Image>();
  auto* grabButton = grab->AddComponent<hw::Button>();
  Services();
  grabButton->SetInteractable(true);
  DoorController* d = Door([](DoorController& x) { x.locked = true; });
  hw::GameObject* button = hw::GameObject::Create("Button");
  auto* remote = button->AddComponent<OpenLockDoorFromAnotherObj>();
  remote->controllableDoor = d;
  Step();
  // The HUD hands the click to the targeted device only.
  auto target = [](hw::GameObject* g) { PlayerRaycaster::interactTarget = PlayerRaycaster::FindInteractable(g); };
  target(d->gameObject);
  // Asserting the tap itself matters: a button that refused it would also leave the door locked,
  // and the next check would pass for the wrong reason.
  ASSERT_TRUE(grabButton->Tap());
  EXPECT_TRUE(d->locked);
  remote->SetEnabled(false);
  target(button);
  ASSERT_TRUE(grabButton->Tap());
  EXPECT_TRUE(d->locked) << "a disabled button hears nothing";
  // The target is still the remote button, so the enabled flag is the only difference from the tap
  // before.
  remote->SetEnabled(true);
  ASSERT_TRUE(grabButton->Tap());
  EXPECT_FALSE(d->locked);
  // The 1 was written when the door started in a new game. The remote changes only d->locked, so a
  // continued game finds this door locked again.
  EXPECT_EQ(hw::Settings::GetInt(d->ID, -1), 1) << "the store keeps the authored lock";
  // The target is static and would otherwise still refer to an object of this test's scene.
  PlayerRaycaster::interactTarget = InteractTarget{};
}

TEST_F(DoorTest, TheShopZoneUnlocksItsRearDoorOnlyWhileThePlayerIsInside) {
  Player();
  Enemy({5, 0, 5});
  hw::GameObject* zone = hw::GameObject::Create("Shop");
  // Kept inactive until the rear door, its leaf and its lock are in place, so that the scripts
  // wake to a finished hierarchy.
  zone->SetActive(false);
  auto* shop = zone->AddComponent<ShopDoorHelper>();
  hw::GameObject* rear = hw::GameObject::Create("Door_Rear", zone->transform);
  hw::GameObject::Create("Leaf", rear->transform)->tag = "Door";
  auto* door = rear->AddComponent<DoorController>();
  door->locked = true;
  zone->SetActive(true);
  Step();
  // Nothing here assigns controlledDoor: the zone finds the door below it by itself.
  ASSERT_EQ(shop->controlledDoor, door);
  shop->OnTriggerEnter(enemyBody);
  EXPECT_TRUE(door->locked);
  shop->OnTriggerEnter(playerBody);
  EXPECT_FALSE(door->locked);
  shop->OnTriggerExit(playerBody);
  EXPECT_TRUE(door->locked);
}

// ---- the sound service ------------------------------------------------------------------------

TEST_F(DoorTest, SoundServiceLoopsOneClipAtATimeAndMovesItsPositionalSource) {
  // Services() is not called, so this is the first sound service in the scene. Instance and the
  // three sources are checked without a frame, so they must exist as soon as the component is
  // added to a bare object.
  auto* a = hw::GameObject::Create("Audio")->AddComponent<AudioController>();
  ASSERT_EQ(AudioController::Instance, a);
  ASSERT_NE(a->Source_2D, nullptr);
  ASSERT_NE(a->Source_3D, nullptr);
  ASSERT_NE(a->musicPlayer, nullptr);
  EXPECT_TRUE(a->musicPlayer->loop);
  EXPECT_FLOAT_EQ(a->Source_3D->spatialBlend, 1.0f);
  const auto first = Clip("first"), second = Clip("second");
  a->Play2DSoundLoopStart(first);
  a->Play2DSoundLoopStart(second);
  EXPECT_EQ(a->Source_2D->clip, first) << "a busy source drops the request";
  a->Stop2DSound();
  EXPECT_FALSE(a->Source_2D->IsPlaying());
  a->Play2DSoundLoopStart(second);
  EXPECT_EQ(a->Source_2D->clip, second);

  // A null clip still moves the source to the given place but starts no one-shot.
  a->Play3DSoundOneShoot(nullptr, {1, 2, 3});
  EXPECT_EQ(a->Source_3D->transform->Position(), glm::vec3(1, 2, 3));
  EXPECT_EQ(a->Source_3D->OneShotCount(), 0u);
  a->Play3DSoundOneShoot(first, {4, 0, 0});
  EXPECT_EQ(a->Source_3D->OneShotCount(), 1u);

  // While this static flag is set a track request leaves the music player's clip as it was. Once
  // it is cleared, the same call sets the clip at once, with no frame needed.
  AudioController::dontChangeTracks = true;
  a->PlayMusicSmoothChangeTrack(first);
  EXPECT_EQ(a->musicPlayer->clip, nullptr);
  AudioController::dontChangeTracks = false;
  a->PlayMusicSmoothChangeTrack(first);
  EXPECT_EQ(a->musicPlayer->clip, first);

  auto* copy = hw::GameObject::Create("Audio2")->AddComponent<AudioController>();
  (void)copy;
  EXPECT_EQ(AudioController::Instance, a) << "a second service destroys itself";
}

TEST_F(DoorTest, AGameLeftMidChaseDoesNotHoldTheNextGamesMusic) {
  hw::GameObject::Create("Audio")->AddComponent<AudioController>();
  // The flag is static and so does not go away with the scene. If it stayed set, the request for
  // the day track below would be ignored.
  AudioController::dontChangeTracks = true;  // a pursuit holds its track
  Restart(false);
  EXPECT_EQ(AudioController::Instance, nullptr);
  EXPECT_FALSE(AudioController::dontChangeTracks);
  // Instance has to be null by now, or this service would count as a second one and destroy
  // itself.
  auto* a = hw::GameObject::Create("Audio")->AddComponent<AudioController>();
  const auto day = Clip("day");
  a->PlayMusicSmoothChangeTrack(day);
  EXPECT_EQ(a->musicPlayer->clip, day);
}

}  // namespace
}  // namespace hwtest
