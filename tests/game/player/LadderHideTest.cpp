// Ladders and hiding places, driven as the HUD drives them.
#include "PlayerFixture.h"

#include <map>

#include "game/devices/DoorController.h"

namespace hwtest {
namespace {

// A ladder against a wall at z = 2 up to an upper floor at y = 3 (z 2.3 .. 8).
class LadderTest : public PlayerTest {
 protected:
  // The base SetUp comes first because it makes the scene these objects go into. The three points
  // are in place under the ladder before LadderHelper is added; the tests read them back through
  // its fields.
  void SetUp() override {
    PlayerTest::SetUp();
    Floor();
    BoxCentredAt("Loft", {0, 2.9f, 5.15f}, {4, 0.2f, 5.7f});
    hw::GameObject* g = hw::GameObject::Create("Ladder");
    g->tag = "Ladder";
    g->transform->SetPosition({0, 0, 2});
    // PointUp is the lower end, where the way up begins, at world (0, 0.05, 1.6).
    hw::GameObject::Create("PointUp", g->transform)->transform->SetLocalPosition({0, 0.05f, -0.4f});
    // PointDown is the upper end, at world (0, 2.6, 1.6), so a climb covers 2.55 m.
    hw::GameObject::Create("PointDown", g->transform)->transform->SetLocalPosition({0, 2.6f, -0.4f});
    // World (0, 3.05, 3.2): 0.9 m in from the loft's edge at z = 2.3 and just above its surface,
    // which is at 2.9 + 0.1 = 3.0.
    hw::GameObject::Create("PointToDescend", g->transform)->transform->SetLocalPosition({0, 3.05f, 1.2f});
    ladder = g->AddComponent<LadderHelper>();
  }
  void Settle(float seconds) { Seconds(seconds); }
  float DistTo(const M_FPSController* p, const hw::Transform* t) {
    return glm::distance(p->transform->Position(), t->Position());
  }
  LadderHelper* ladder = nullptr;
};

TEST_F(LadderTest, UpToTheTopAndOffThenDownAndOffAtTheFoot) {
  // Starts beside the ladder's line and turned by 20 degrees, so the later distance check proves
  // that the entry itself brought the player to the foot.
  M_FPSController* p = Player({0.3f, 0.05f, 0.5f});
  p->transform->SetEulerAngles({0, 20, 0});
  Frames(3);
  // The target is a static that SetClimbing reads, so the test sets it directly and needs no aimed
  // ray.
  PlayerRaycaster::ladderHelper = ladder;
  p->CrouchOnOff();
  p->SetClimbing();
  // No frame has run since the call: the climbing state and both locks must change inside
  // SetClimbing itself.
  EXPECT_TRUE(p->climbing);
  EXPECT_FALSE(p->crouch) << "a crouched player stands up to climb";
  EXPECT_TRUE(M_FPSController::disableControllers);
  EXPECT_TRUE(M_FPSController::lockCameraMove);
  Settle(1.5f);
  EXPECT_LT(DistTo(p, ladder->PointUp), 0.06f) << "entered at the foot";
  EXPECT_TRUE(animator->GetBool("Climbing"));
  EXPECT_FALSE(animator->GetBool("ClimbingFromTop"));

  Stick(0, 1);
  Frames(10);
  EXPECT_FLOAT_EQ(animator->GetFloat("ClimbingSpeed"), 1.0f);
  Settle(3.0f);
  // The stick is still pushed up here. The climb has to stop by itself within about 0.3 m of the
  // end, and the animation speed has to drop to zero with it.
  EXPECT_LE(DistTo(p, ladder->PointDown), 0.31f);
  EXPECT_FLOAT_EQ(animator->GetFloat("ClimbingSpeed"), 0.0f);
  Stick(0, 0);
  Frames(1);

  p->SetClimbing();  // the interact button at the top
  // The same call that starts a climb also ends it. The flag drops at once, while the move onto
  // the loft and its animation take the following frames, and the locks are checked only once that
  // is over.
  EXPECT_FALSE(p->climbing);
  Frames(1);
  EXPECT_TRUE(animator->GetBool("ClimbingToTop"));
  Settle(2.0f);
  EXPECT_LT(DistTo(p, ladder->StartPointToDescend), 0.06f);
  EXPECT_FALSE(animator->GetBool("ClimbingToTop"));
  EXPECT_FALSE(animator->GetBool("Climbing"));
  EXPECT_FALSE(M_FPSController::disableControllers);
  EXPECT_FALSE(M_FPSController::lockCameraMove);
  Settle(0.5f);
  EXPECT_NEAR(p->transform->Position().y, 3.0f, 0.1f) << "stands on the loft";

  // And down again, entering from the top.
  p->SetClimbing();
  // The ladder is still the target. The player now stands on the loft by the descent point, so the
  // same call has to choose the entry from the top.
  Frames(1);
  EXPECT_TRUE(animator->GetBool("ClimbingFromTop"));
  Settle(2.5f);
  EXPECT_LT(DistTo(p, ladder->PointDown), 0.06f);
  EXPECT_FALSE(animator->GetBool("ClimbingFromTop"));
  EXPECT_TRUE(animator->GetBool("Climbing"));
  Stick(0, -1);
  Frames(10);
  EXPECT_FLOAT_EQ(animator->GetFloat("ClimbingSpeed"), -1.0f);
  Settle(3.0f);
  // The lower end mirrors the upper one: within about 0.3 m of PointUp after a descent with the
  // stick held down.
  EXPECT_LE(DistTo(p, ladder->PointUp), 0.31f);
  Stick(0, 0);
  p->SetClimbing();
  Settle(1.0f);
  EXPECT_LT(DistTo(p, ladder->PointUp), 0.06f);
  EXPECT_FALSE(animator->GetBool("Climbing"));
  EXPECT_FALSE(M_FPSController::disableControllers);
}

TEST_F(LadderTest, TheInteractButtonWorksOnlyNearAnEnd) {
  // The button exists before the HUD is made, and the ASSERT confirms that the HUD took this one,
  // so the later checks read the right object.
  hw::GameObject* btn = hw::GameObject::Create("Interact_Button");
  auto* button = btn->AddComponent<hw::Button>();
  M_UIElementsController* hud = Hud();
  ASSERT_EQ(hud->interactButton, button);
  M_FPSController* p = Player({0, 0.05f, 1.0f});
  Frames(3);
  PlayerRaycaster::ladderHelper = ladder;
  p->SetClimbing();
  Settle(1.5f);
  Frames(1);
  EXPECT_TRUE(button->interactable) << "stick neutral at the foot";
  Stick(0, 1);
  // Thirty frames are half a second of climbing, enough to leave the foot without reaching the
  // top.
  Frames(30);
  EXPECT_FALSE(button->interactable) << "halfway up";
  // Letting go of the stick must not bring the button back: between the ends it stays off whatever
  // the stick does.
  Stick(0, 0);
  Frames(1);
  EXPECT_FALSE(button->interactable) << "halfway, stick neutral";
}

TEST_F(LadderTest, NoLadderTargetedClimbsNothing) {
  M_FPSController* p = Player();
  Frames(2);
  // Cleared explicitly because the target is static and does not belong to the player just made.
  PlayerRaycaster::ladderHelper = nullptr;
  p->SetClimbing();
  EXPECT_FALSE(p->climbing);
  EXPECT_FALSE(M_FPSController::disableControllers);
}

// A door that only counts its toggles: the hiding place must shut it as the player would.
class CountingDoor : public DoorController {
 public:
  // Flips the state at once with no swing to wait for. The count tells a door left alone from one
  // toggled twice, which would both end in the same state.
  void OpenCloseDoor(bool enemy) override {
    EXPECT_FALSE(enemy);
    closed = !closed;
    ++toggles;
  }
  int toggles = 0;
};

// A wardrobe with one door, at x = 5, facing -X; its "UnhidePlace" a metre in front.
class HideTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    Floor();
    hw::GameObject* g = hw::GameObject::Create("Wardrobe");
    g->tag = "HidePlace";
    // Turned by -90 degrees, local +Z points along world -X, so the 1.2 m offset below puts
    // UnhidePlace at world (3.8, 0.05, 0).
    g->transform->SetPositionAndRotation({5, 0.05f, 0}, hw::math::Euler({0, -90, 0}));
    hw::GameObject::Create("UnhidePlace", g->transform)->transform->SetLocalPosition({0, 0, 1.2f});
    door = hw::GameObject::Create("WardrobeDoor", g->transform)->AddComponent<CountingDoor>();
    // Starts open, so that hiding has something to shut.
    door->closed = false;
    place = g->AddComponent<HidePlace>();
    place->doorControllers = {door};
    place->deltaAngle = {0, 10, 0};
  }
  CountingDoor* door = nullptr;
  HidePlace* place = nullptr;
};

TEST_F(HideTest, HideThenUnhideClosesTheDoorsAndFreesThePlayer) {
  M_UIElementsController* hud = Hud(0.5f);
  M_FPSController* p = Player({3, 0.05f, 0});
  Frames(3);
  PlayerRaycaster::hidePlace = place;
  p->CrouchOnOff();
  M_UIElementsController::keyHoleActivate.Raise();  // a completed hold of the interact button
  EXPECT_FALSE(p->crouch);
  EXPECT_TRUE(p->hiden);
  EXPECT_TRUE(p->hideInProcess);
  EXPECT_EQ(AI_Enemy_Controller::currentHidePlace, place);
  EXPECT_TRUE(hud->EyesPlaying());

  // While the hide runs, neither a second hide nor an unhide starts.
  M_UIElementsController::keyHoleActivate.Raise();
  // The eyes close and open in 0.5 s each, so a hide takes about 1.0 s and 1.3 s sees it finished.
  Seconds(1.3f);
  EXPECT_FALSE(p->hideInProcess);
  EXPECT_EQ(p->temporaryHidePlace, place);
  EXPECT_NEAR(glm::distance(p->transform->Position(), place->hidePosition), 0.0f, 0.01f);
  // -90 + 10 = -80 degrees, which reads as 280 in the 0 to 360 range.
  EXPECT_NEAR(p->transform->EulerAngles().y, 280.0f, 0.1f) << "the place's rotation plus deltaAngle";
  EXPECT_TRUE(door->closed);
  // One toggle also shows that the second raise, made while the hide was running, started nothing:
  // another toggle would have opened the door again.
  EXPECT_EQ(door->toggles, 1);
  EXPECT_TRUE(M_FPSController::disableControllers);
  EXPECT_FALSE(M_FPSController::lockCameraMove) << "a hidden player may look around";

  // Hiding again while hidden is refused: the same hold unhides instead.
  p->HideProcessStart();
  EXPECT_FALSE(p->hideInProcess);
  M_UIElementsController::keyHoleActivate.Raise();
  EXPECT_TRUE(p->hideInProcess) << "unhiding";
  // The player counts as hidden until the unhide is over; only hideInProcess changes at its start.
  EXPECT_TRUE(p->hiden);
  Seconds(1.3f);
  EXPECT_FALSE(p->hiden);
  EXPECT_FALSE(p->hideInProcess);
  EXPECT_EQ(p->temporaryHidePlace, nullptr);
  EXPECT_EQ(AI_Enemy_Controller::currentHidePlace, nullptr);
  EXPECT_FALSE(M_FPSController::disableControllers);
  EXPECT_NEAR(glm::distance(p->transform->Position(), place->unhidePlace->Position()), 0.0f, 0.05f);
  EXPECT_EQ(door->toggles, 1) << "the door was already shut";
}

TEST_F(HideTest, NothingTargetedHidesNothing) {
  M_FPSController* p = Player({3, 0.05f, 0});
  Frames(2);
  PlayerRaycaster::hidePlace = nullptr;
  M_UIElementsController::keyHoleActivate.Raise();
  EXPECT_FALSE(p->hiden);
  EXPECT_FALSE(p->hideInProcess);
}

TEST_F(HideTest, APlaceWithoutDoorsClosesNothing) {
  // Only the list is emptied. The door object stays under the wardrobe and can still count a
  // toggle.
  place->doorControllers.clear();
  M_FPSController* p = Player({3, 0.05f, 0});
  Frames(2);
  PlayerRaycaster::hidePlace = place;
  p->HideProcessStart();
  Frames(2);
  EXPECT_TRUE(p->hiden);
  EXPECT_EQ(door->toggles, 0);
}

}  // namespace
}  // namespace hwtest

namespace hwtest {
namespace {

// The game's own eyes clips (0.9 s closing, 1.6 s opening) time the hide.
TEST_F(HideTest, TheGamesEyesClipsTimeTheHide) {
  hw::GameObject* panel = hw::GameObject::Create("EyesPanel");
  panel->AddComponent<hw::Image>();
  // Uses the clips by name instead of the fixture's Hud(), whose made-up clips share one length
  // and could not tell closing from opening.
  panel->AddComponent<hw::ClipAnimation>()->clips = {"Eyes_Close", "Eyes_Open"};
  hw::GameObject::Create("HUD")->AddComponent<M_UIElementsController>();
  M_FPSController* p = Player({3, 0.05f, 0});
  Frames(3);
  PlayerRaycaster::hidePlace = place;
  p->HideProcessStart();
  // 0.8 s is short of the 0.9 s closing clip, so the player must not have moved yet. At 1.1 s the
  // eyes are shut and the move is done, and at 2.8 s both clips, 2.5 s together, have ended.
  Seconds(0.8f);
  EXPECT_NEAR(p->transform->Position().x, 3.0f, 0.01f) << "still closing the eyes";
  Seconds(0.3f);
  EXPECT_NEAR(glm::distance(p->transform->Position(), place->hidePosition), 0.0f, 0.01f);
  EXPECT_TRUE(p->hideInProcess) << "opening the eyes";
  Seconds(1.7f);
  EXPECT_FALSE(p->hideInProcess);
}

}  // namespace
}  // namespace hwtest
