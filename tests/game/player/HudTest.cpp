// The HUD's side of the player: the interact hold, the ladder click, the jump button, and
// what the camera ray offers.
#include "PlayerFixture.h"

namespace hwtest {
namespace {

// Builds a small canvas of named buttons and a key hole indicator, starts the HUD controller over
// it, and drives both through simulated presses, frames and seconds. Tests then read the results
// from the controller's public fields, the static slots of PlayerRaycaster, the player, and a
// counter fed by the static key hole event. The ray tests also place a tagged object in front of
// the player and turn the player to change what is offered.
class HudTest : public PlayerTest {
 protected:
  hw::Button* Button(const char* name, hw::Transform* parent) {
    return hw::GameObject::Create(name, parent)->AddComponent<hw::Button>();
  }
  void SetUp() override {
    PlayerTest::SetUp();
    Floor();
    hw::GameObject* canvas = hw::GameObject::Create("Canvas");
    interact = Button("Interact_Button", canvas->transform);
    jump = Button("Jump_Button", canvas->transform);
    sitStand = Button("Sit_Stand_Button", canvas->transform);
    keyHole = hw::GameObject::Create("KeyHole", canvas->transform);
    keyHole->AddComponent<hw::Image>();
    hw::GameObject::Create("Progress", keyHole->transform)->AddComponent<hw::Image>();
    // The controller comes after the controls because nothing here hands them over; the first test
    // expects it to have picked them up itself.
    hud = hw::GameObject::Create("HUD")->AddComponent<M_UIElementsController>();
    // The subscription is keyed by this fixture so that TearDown can remove exactly its own
    // handlers.
    M_UIElementsController::keyHoleActivate.Subscribe(hw::EventKey{this, {}}, [this] { ++activations; });
  }
  void TearDown() override {
    // The event is static and outlives the fixture, while the handler captures this; left
    // subscribed, it would count into a destroyed object.
    M_UIElementsController::keyHoleActivate.UnsubscribeAll(this);
    PlayerTest::TearDown();
  }
  M_UIElementsController* hud = nullptr;
  hw::Button* interact = nullptr;
  hw::Button* jump = nullptr;
  hw::Button* sitStand = nullptr;
  hw::GameObject* keyHole = nullptr;
  int activations = 0;
};

TEST_F(HudTest, FindsItsControlsAndStartsWithThemOff) {
  EXPECT_EQ(hud->interactButton, interact);
  EXPECT_EQ(hud->keyHole, keyHole);
  EXPECT_FALSE(interact->interactable);
  EXPECT_FALSE(keyHole->ActiveSelf());
}

TEST_F(HudTest, AHoldOfTheInteractButtonCompletesAfterOneAndAHalfSeconds) {
  keyHole->SetActive(true);
  interact->SetInteractable(true);
  Frames(1);
  interact->Press();
  Seconds(1.4f);
  EXPECT_EQ(activations, 0);
  EXPECT_TRUE(hud->interactHold);
  // Brings the hold to 1.4 + 0.2 = 1.6 seconds, just past the 1.5 second mark.
  Seconds(0.2f);
  EXPECT_EQ(activations, 1);
  interact->Release();
  Frames(2);
  EXPECT_FALSE(hud->interactHold);
  EXPECT_EQ(activations, 1);
}

TEST_F(HudTest, AShortHoldOrAHiddenIndicatorCompletesNothing) {
  interact->SetInteractable(true);
  interact->Press();  // no indicator shown: no hold
  // Two seconds would be long enough to complete, so the zero count comes down to the hidden
  // indicator.
  Seconds(2.0f);
  interact->Release();
  EXPECT_EQ(activations, 0);
  keyHole->SetActive(true);
  interact->Press();
  Seconds(1.0f);
  interact->Release();
  // Held and released time add up to 2.0 seconds, so this would fail if the hold kept running
  // after the release.
  Seconds(1.0f);
  EXPECT_EQ(activations, 0);
}

TEST_F(HudTest, JumpAndSitStandReachThePlayer) {
  M_FPSController* p = Player();
  Frames(3);
  jump->Press();
  // No frame is advanced after the press, so the flag has to change with the press itself.
  EXPECT_TRUE(hud->jumpButtonPressed);
  jump->Release();
  EXPECT_FALSE(hud->jumpButtonPressed);
  sitStand->Tap();
  EXPECT_TRUE(p->crouch);
}

TEST_F(HudTest, TheCameraRayOffersALadderItsHelperServesFromApart) {
  // The level's ladder object with its spots; the helper is authored on another object.
  hw::GameObject* ladder = BoxCentredAt("Ladder", {0, 1.5f, 2}, {0.7f, 3, 0.12f});
  ladder->tag = "Ladder";
  for (const char* n : {"PointUp", "PointDown", "PointToDescend"}) hw::GameObject::Create(n, ladder->transform);
  auto* helper = hw::GameObject::Create("LadderHelperApart")->AddComponent<LadderHelper>();
  helper->ladder = ladder;
  // Called once the ladder is assigned and its three spots exist, since PointUp is expected to be
  // the ladder's own child.
  helper->Validate();
  M_FPSController* p = Player();
  // Parented to the camera, so turning the player turns the ray too.
  hw::GameObject::Create("Raycaster", p->m_Camera->transform)->AddComponent<PlayerRaycaster>();
  Frames(2);
  EXPECT_EQ(PlayerRaycaster::ladderHelper, helper);
  EXPECT_EQ(helper->PointUp, ladder->transform->Find("PointUp"));
  EXPECT_TRUE(interact->interactable);
  // Turned away: the slot clears and the button goes off.
  p->transform->SetEulerAngles({0, 180, 0});
  Frames(2);
  EXPECT_EQ(PlayerRaycaster::ladderHelper, nullptr);
  EXPECT_FALSE(interact->interactable);
}

TEST_F(HudTest, TheCameraRayOffersAHidingPlaceAndLeavingItOnlyWhereItHitsNothing) {
  hw::GameObject* wardrobe = BoxCentredAt("Wardrobe", {0, 1.0f, 2}, {1.2f, 2.2f, 0.1f});
  wardrobe->tag = "HidePlace";
  hw::GameObject::Create("UnhidePlace", wardrobe->transform);
  auto* place = wardrobe->AddComponent<HidePlace>();
  M_FPSController* p = Player();
  hw::GameObject::Create("Raycaster", p->m_Camera->transform)->AddComponent<PlayerRaycaster>();
  Frames(2);
  EXPECT_EQ(PlayerRaycaster::hidePlace, place);
  EXPECT_TRUE(keyHole->ActiveSelf());
  // Hidden and facing away: leaving is offered.
  p->hiden = true;
  p->transform->SetEulerAngles({0, 180, 0});
  Frames(2);
  EXPECT_EQ(PlayerRaycaster::hidePlace, nullptr);
  EXPECT_TRUE(keyHole->ActiveSelf());
  EXPECT_TRUE(interact->interactable);
  // Hidden and facing the place's wall again: nothing offered, no hiding place to hide in.
  p->transform->SetEulerAngles({0, 0, 0});
  Frames(2);
  // The view matches the first check, which did find the place; only the hidden state differs.
  EXPECT_EQ(PlayerRaycaster::hidePlace, nullptr);
  EXPECT_FALSE(keyHole->ActiveSelf());
}

}  // namespace
}  // namespace hwtest
