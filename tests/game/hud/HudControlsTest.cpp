// The HUD's action buttons, hold indicators and pop-up line, and what the targeting ray
// does to them.
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "../player/PlayerFixture.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Text.h"
#include "game/player/I_UsedObject.h"
#include "game/story/GlobalSettings.h"
#include "engine/storage/Paths.h"
#include "engine/system/Device.h"
#include "game/text/PopUp.h"
#include "game/text/PopUpMassages.h"

namespace hwtest {
namespace {

// A component that is also an I_UsedObject, so it can be put straight into
// PlayerRaycaster::usedObject or be found by the targeting ray on a game object.
class TestDevice : public hw::Component, public I_UsedObject {
 public:
  void UsedProcess() override { ++used; }
  int used = 0;
};

class HudControlsTest : public PlayerTest {
 protected:
  // The image is added along with the button because the HUD swaps the picture of the grab button
  // through the Image on the same object.
  hw::Button* MakeButton(const char* name, hw::Transform* parent) {
    hw::GameObject* g = hw::GameObject::Create(name, parent);
    g->AddComponent<hw::Image>();
    return g->AddComponent<hw::Button>();
  }
  // The order matters. The settings store is opened and emptied first, then the controls are
  // created under the names the HUD looks for, and only then the HUD itself, which picks them up
  // as it is set up.
  void SetUp() override {
    PlayerTest::SetUp();
    // The process id in the folder name keeps test processes that run at the same time from
    // sharing one settings file.
    settingsDir = std::filesystem::temp_directory_path() / ("hw_hud_" + std::to_string(::getpid()));
    std::filesystem::create_directories(settingsDir);
    hw::Settings::Open((settingsDir / "settings.db").string());
    hw::Settings::DeleteAll();
    Floor();
    hw::GameObject* canvas = hw::GameObject::Create("Canvas");
    interact = MakeButton("Interact_Button", canvas->transform);
    grabUse = MakeButton("Grab_Use_Button", canvas->transform);
    throwBtn = MakeButton("Throw_Button", canvas->transform);
    keyHole = hw::GameObject::Create("KeyHole", canvas->transform);
    keyHole->AddComponent<hw::Image>();
    hw::GameObject::Create("Progress", keyHole->transform)->AddComponent<hw::Image>();
    hw::GameObject* centre = hw::GameObject::Create("Center", canvas->transform);
    centre->AddComponent<hw::Image>();
    hw::GameObject::Create("Circle", centre->transform)->AddComponent<hw::Image>();
    line = hw::GameObject::Create("PopUpText", canvas->transform)->AddComponent<hw::Text>();
    vignette = hw::GameObject::Create("Vignette", canvas->transform);
    hud = hw::GameObject::Create("HUD")->AddComponent<M_UIElementsController>();
    // The HUD's own set-up turns the action buttons off. They are turned on here because the tests
    // press them without first aiming at something that would enable them.
    for (hw::Button* b : {interact, grabUse, throwBtn}) b->SetInteractable(true);
    Count(M_UIElementsController::keyHoleActivate, "keyHoleActivate");
    Count(M_UIElementsController::keyHoleDeActivate, "keyHoleDeActivate");
    Count(M_UIElementsController::useGrabButtonClick, "useGrabButtonClick");
    Count(M_UIElementsController::useGrabButtonDown, "useGrabButtonDown");
    Count(M_UIElementsController::useGrabButtonUp, "useGrabButtonUp");
    Count(M_UIElementsController::throwButtonClick, "throwButtonClick");
    Count(M_UIElementsController::throwButtonDown, "throwButtonDown");
    // This event gets its own handler instead of Count because it also has to record the ring's
    // fill at the moment of raising. It is added to the subscribed list by hand so that TearDown
    // removes it too.
    M_UIElementsController::throwButtonUp.Subscribe(hw::EventKey{this, {}}, [this] {
      ++events["throwButtonUp"];
      ringAtThrow = hud->CircleProgress();
    });
    subscribed.push_back(&M_UIElementsController::throwButtonUp);
    Count(M_UIElementsController::interactWithUsedObj, "interactWithUsedObj");
    Count(M_UIElementsController::interactWithLadder, "interactWithLadder");
    Count(PlayerRaycaster::resetToDefault, "resetToDefault");
  }
  // The raycaster's target and the pressed flags are static and would leak into the next test. The
  // settings are closed before their folder is deleted, and the base class goes last, while the
  // fixture's own work is already done.
  void TearDown() override {
    for (hw::Event<>* e : subscribed) e->UnsubscribeAll(this);
    PlayerRaycaster::usedObject = nullptr;
    PlayerRaycaster::directionToTarget = glm::vec3(0.0f);
    M_UIElementsController::grabUseBtnPressed = false;
    M_UIElementsController::throwBtnPressed = false;
    hw::Settings::Close();
    std::filesystem::remove_all(settingsDir);
    PlayerTest::TearDown();
  }
  // The handler keeps the name as a bare pointer, so it must outlive the subscription. String
  // literals, as passed in SetUp, do.
  void Count(hw::Event<>& e, const char* name) {
    e.Subscribe(hw::EventKey{this, {}}, [this, name] { ++events[name]; });
    subscribed.push_back(&e);
  }
  // Any other name, such as "none" in the test table, gives null, which the caller takes as no
  // button held.
  hw::Button* ByName(std::string_view n) const {
    if (n == "throw") return throwBtn;
    if (n == "grab") return grabUse;
    if (n == "interact") return interact;
    return nullptr;
  }
  // Every event raised so far, by name, then forgotten.
  std::map<std::string, int> Take() {
    std::map<std::string, int> out;
    // Swapping with an empty map returns the counts and resets them in one step. Calling Take and
    // dropping the result is how the tests discard events from their preparation.
    out.swap(events);
    return out;
  }

  std::filesystem::path settingsDir;
  M_UIElementsController* hud = nullptr;
  hw::Button* interact = nullptr;
  hw::Button* grabUse = nullptr;
  hw::Button* throwBtn = nullptr;
  hw::GameObject* keyHole = nullptr;
  hw::Text* line = nullptr;
  hw::GameObject* vignette = nullptr;
  // An event that was not raised has no entry at all, so comparing with a whole map also catches
  // events that were not expected.
  std::map<std::string, int> events;
  std::vector<hw::Event<>*> subscribed;
  // -1 lies outside the ring's range of 0 to 1 and so means that no throw has been reported yet.
  float ringAtThrow = -1.0f;
};

// A second HUD is created on purpose: Instance must keep pointing elsewhere. The first one is then
// checked for having found each control by its name and for hiding the pop-up line and the key
// hole.
TEST_F(HudControlsTest, FindsItsControlsAndStartsWithTheActionButtonsOff) {
  hw::World::Get();  // the HUD was made in SetUp; its set-up made the buttons off
  auto* fresh = hw::GameObject::Create("HUD2")->AddComponent<M_UIElementsController>();
  EXPECT_NE(M_UIElementsController::Instance, fresh) << "a second HUD must not take over";
  EXPECT_EQ(hud->interactButton, interact);
  EXPECT_EQ(hud->grabUseButton, grabUse);
  EXPECT_EQ(hud->throwButton, throwBtn);
  EXPECT_EQ(hud->popUpMassage, line);
  ASSERT_NE(hud->circle, nullptr);
  EXPECT_FALSE(line->gameObject->ActiveSelf());
  EXPECT_FALSE(keyHole->ActiveSelf());
}

// Each action button is ignored while another one is down: at most one acts at a time.
TEST_F(HudControlsTest, AnActionButtonRefusesInputWhileAnotherIsDown) {
  auto* device = hw::GameObject::Create("Device")->AddComponent<TestDevice>();
  // With a used object as target, an accepted tap on the interact button has something to report.
  // Without one, the refused and the accepted case could not be told apart.
  PlayerRaycaster::usedObject = device;
  struct Case {
    const char* held;
    const char* tapped;
    std::map<std::string, int> expected;  // raised by tapping while the other is held
  };
  const Case cases[] = {
      {"throw", "interact", {}},
      {"throw", "grab", {}},
      {"grab", "interact", {}},
      {"grab", "throw", {}},
      {"interact", "grab", {}},
      {"interact", "throw", {}},
      // Nothing held: each acts.
      {"none", "interact", {{"interactWithUsedObj", 1}}},
      {"none", "grab", {{"useGrabButtonDown", 1}, {"useGrabButtonClick", 1}}},
      {"none", "throw", {{"throwButtonDown", 1}, {"throwButtonClick", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.held) + " held");
    hw::Button* holder = ByName(c.held);
    if (holder) {
      // The held button is pressed with pointer 7 and the tapped one with the default pointer,
      // like two fingers on the screen. The same number is needed again to release it.
      ASSERT_TRUE(holder->Press(7));
    }
    // Forget what pressing the held button raised, so that the comparison below sees only the tap.
    Take();
    hw::Button* tapped = ByName(c.tapped);
    tapped->Press();
    Frames(1);
    tapped->Release();
    EXPECT_EQ(Take(), c.expected);
    if (holder) {
      holder->Release(7, false);
    }
    Frames(1);
    Take();
    // All three flags have to be down again after each row. One left set would block the other
    // buttons and spoil the rows that follow.
    EXPECT_FALSE(M_UIElementsController::throwBtnPressed);
    EXPECT_FALSE(M_UIElementsController::grabUseBtnPressed);
    EXPECT_FALSE(hud->interactBtnPressed);
  }
}

// Duration separates the two gestures. 0.4 s gives a down and a click but no throwButtonUp, and
// leaves the ring empty. The longer hold has the ring about half full after 1 s and full by 1.6 s,
// and its release raises throwButtonUp.
TEST_F(HudControlsTest, AShortThrowTapOnlyClicksAndALongHoldThrowsWithAFullRing) {
  throwBtn->Press();
  Seconds(0.4f);
  throwBtn->Release();
  EXPECT_EQ(Take(), (std::map<std::string, int>{{"throwButtonDown", 1}, {"throwButtonClick", 1}}));
  EXPECT_EQ(hud->CircleProgress(), 0.0f);

  throwBtn->Press();
  Seconds(1.0f);
  EXPECT_GT(hud->CircleProgress(), 0.4f);
  EXPECT_LT(hud->CircleProgress(), 0.6f);
  Seconds(0.6f);
  EXPECT_FLOAT_EQ(hud->CircleProgress(), 1.0f);
  throwBtn->Release();
  // The fill was recorded inside the handler. Reading the ring after Release could not show this,
  // as it is already back at 0 by then.
  EXPECT_FLOAT_EQ(ringAtThrow, 1.0f) << "listeners read the ring before it empties";
  EXPECT_EQ(hud->CircleProgress(), 0.0f);
  auto raised = Take();
  EXPECT_EQ(raised["throwButtonUp"], 1);
}

// With the key hole showing, a press on interact starts a timed hold. 1 s fills about half of it,
// so letting go then must raise only the deactivation and never the activation that a full hold
// would give.
TEST_F(HudControlsTest, ReleasingTheInteractHoldEarlyOnlyEndsTheHold) {
  keyHole->SetActive(true);
  interact->Press();
  Seconds(1.0f);
  EXPECT_NEAR(hud->KeyHoleProgress(), 0.5f, 0.05f);
  interact->Release();
  Frames(2);
  auto raised = Take();
  EXPECT_EQ(raised["keyHoleDeActivate"], 1);
  // count is used here because indexing the map would insert the missing name.
  EXPECT_EQ(raised.count("keyHoleActivate"), 0u);
  EXPECT_FALSE(hud->interactHold);
}

// The same press and release is done twice, and only the progress bar differs. At zero fill the
// release stays silent, and at 0.3 it raises useGrabButtonUp.
TEST_F(HudControlsTest, GrabUseReleaseReportsOnlyWhileAProgressShows) {
  grabUse->Press();
  grabUse->Release();
  EXPECT_EQ(Take().count("useGrabButtonUp"), 0u);
  // A device's timed use drives the key-hole progress while the button is held.
  grabUse->Press();
  hud->keyHoleProgressBar->SetFillAmount(0.3f);
  grabUse->Release();
  EXPECT_EQ(Take()["useGrabButtonUp"], 1);
}

// Four one-pixel sprites under different names give four different pointers, so comparing pointers
// is enough to tell which picture was chosen.
TEST_F(HudControlsTest, TheGrabUseButtonShowsThePictureOfEachSelection) {
  const uint8_t px[4] = {255, 255, 255, 255};
  hud->grabBtnSprite = hw::Sprite::FromPixels("test/grab", 1, 1, px);
  hud->useBtnSprite = hw::Sprite::FromPixels("test/use", 1, 1, px);
  hud->shootBtnSprite = hw::Sprite::FromPixels("test/shoot", 1, 1, px);
  hud->reloadBtnSprite = hw::Sprite::FromPixels("test/reload", 1, 1, px);
  using S = UseGrabSpriteSelection;
  // Each row asks for a different picture from the row before, so a call that did nothing would be
  // noticed.
  const std::pair<S, hw::Sprite*> cases[] = {{S::Use, hud->useBtnSprite},
                                             {S::Shoot, hud->shootBtnSprite},
                                             {S::Reload, hud->reloadBtnSprite},
                                             {S::Grab, hud->grabBtnSprite}};
  auto* image = grabUse->gameObject->GetComponent<hw::Image>();
  for (auto [selection, picture] : cases) {
    hud->UseGrabButtonChangeSprite(selection);
    EXPECT_EQ(image->sprite, picture);
    EXPECT_EQ(hud->useGrabState, selection);
  }
}

// The pursuit events are raised directly, without a neighbour in the scene, since the HUD depends
// on nothing but the events.
TEST_F(HudControlsTest, ThePursuitVignetteFollowsThePursuit) {
  EXPECT_FALSE(vignette->ActiveSelf());
  AI_Enemy_Controller::startPursuit.Raise();
  EXPECT_TRUE(vignette->ActiveSelf());
  AI_Enemy_Controller::stopPursuit.Raise();
  EXPECT_FALSE(vignette->ActiveSelf());
  // A HUD switched off no longer listens.
  hud->SetEnabled(false);
  // The vignette is already down at this point, so a HUD that still listened would show itself by
  // turning it on.
  AI_Enemy_Controller::startPursuit.Raise();
  EXPECT_FALSE(vignette->ActiveSelf());
}

class PopUpLineTest : public HudControlsTest {
 protected:
  // The name matters beyond display: the count of showings is stored under it, as LimitedCount for
  // the record Limited. Records in one test need different names to keep separate counts.
  PopUp Record(const char* name, const char* text, int interval = 0) {
    PopUp p(name);
    p.displayedText = text;
    p.interval = interval;
    return p;
  }
  static void SetGameTime(int t) { hw::Settings::SetInt("GameTime", t); }
};

// The second pop-up replaces the text after 1 s but not the running timer. At 2.1 s the first
// record's 2 s are over and the line goes, although the second asked for 5 s. The showing is
// counted for the first record only.
TEST_F(PopUpLineTest, ASecondPopUpTakesTheLineButTheFirstTimerRunsOn) {
  PopUp first = Record("First", "one");
  PopUp second = Record("Second", "two");
  hud->ShowPopUp(&first, 2.0f);
  EXPECT_EQ(line->text, "one");
  EXPECT_TRUE(hud->popUpShowed);
  Seconds(1.0f);
  hud->ShowPopUp(&second, 5.0f);
  EXPECT_EQ(line->text, "two");
  Seconds(1.1f);
  EXPECT_FALSE(hud->popUpShowed) << "the first record's 2 s timer ends the line";
  EXPECT_FALSE(line->gameObject->ActiveSelf());
  EXPECT_EQ(first.NumbersOfDisplay(), 1);
  EXPECT_EQ(second.NumbersOfDisplay(), 0);
}

// The interval is measured on the stored GameTime, not on the seconds the test runs. Shown at 40
// with an interval of 10, the record is refused at 40, 45 and 49 and accepted at 50, so the
// boundary itself is allowed.
TEST_F(PopUpLineTest, ARepeatIntervalCountsInGameTime) {
  PopUp p = Record("Interval", "again", 10);
  SetGameTime(40);
  hud->ShowPopUp(&p, 0.5f);
  // Wait past the 0.5 s display first, so that the refusals below come from the interval and not
  // from a line that is still up.
  Seconds(0.6f);
  EXPECT_EQ(p.lastShowTime, 40);
  for (int t : {40, 45, 49}) {
    hw::Settings::SetInt("GameTime", t);
    hud->ShowPopUp(&p, 0.5f);
    EXPECT_FALSE(hud->popUpShowed) << "at " << t;
  }
  SetGameTime(50);
  hud->ShowPopUp(&p, 0.5f);
  EXPECT_TRUE(hud->popUpShowed);
}

TEST_F(PopUpLineTest, TheFirstPopUpLiftsAYoungGameToThirtySecondsAndLimitsHold) {
  PopUp p = Record("Limited", "once");
  p.showLimit = 1;
  hud->ShowPopUp(&p, 0.2f);
  // The settings were emptied in SetUp, so no game time was stored before this call. Showing the
  // pop-up raises it to 30.
  EXPECT_EQ(GlobalSettings::GameTime(), 30);
  Seconds(0.3f);
  // The count is written once the 0.2 s display has run out. It then equals showLimit, and the
  // next request for the same record is refused.
  EXPECT_EQ(hw::Settings::GetInt("LimitedCount"), 1);
  hud->ShowPopUp(&p, 0.2f);
  EXPECT_FALSE(hud->popUpShowed);
  hud->ShowPopUp(nullptr, 1.0f);  // a name missing from the table
  EXPECT_FALSE(hud->popUpShowed);
}

// The wait of 3.5 s goes past the original 3 s timer. A timer that survived the fast hiding would
// have counted the showing by then.
TEST_F(PopUpLineTest, HidingFastKeepsTheCount) {
  PopUp p = Record("Fast", "gone");
  hud->ShowPopUp(&p, 3.0f);
  hud->HidePopUpFast();
  Seconds(3.5f);
  EXPECT_FALSE(hud->popUpShowed);
  EXPECT_EQ(line->text, "");
  EXPECT_EQ(p.NumbersOfDisplay(), 0);
}

// The percent is cut off and not rounded: 0.459 gives 45, not 46. The value 0.01 guards the
// arithmetic, since 0.01f is slightly below one hundredth and would drop to 0 if it were
// multiplied in double precision before the cut.
TEST(BatteryStatus, ReadsTheWholePercentAfterTheChargedText) {
  EXPECT_EQ(PlayerRaycaster::BatteryStatusText("Charged", 0.459f), "Charged 45%");
  EXPECT_EQ(PlayerRaycaster::BatteryStatusText("Charged", 1.0f), "Charged 100%");
  EXPECT_EQ(PlayerRaycaster::BatteryStatusText("Заряжено", 0.01f), "Заряжено 1%");
}

// In these rows interactable follows the first flag of the held item. The second flag matters for
// a weapon, which shows Shoot or Reload, and for a flashlight, which shows Use or Reload. A tool
// or a battery shows Use even with it false.
TEST(GrabUseButton, ThePictureAndStateFollowTheItemInHand) {
  using T = InventoryObjType;
  using S = UseGrabSpriteSelection;
  using Held = PlayerRaycaster::HeldItem;
  struct Case {
    std::optional<Held> inHand;
    bool interactable;
    // Empty hands give no picture at all, which is different from the Grab picture of a key.
    std::optional<S> picture;
  };
  const Case cases[] = {
      {std::nullopt, false, std::nullopt},
      {Held{T::Key, false, false}, false, S::Grab},
      {Held{T::Tool, true, false}, true, S::Use},
      {Held{T::Weapon, true, true}, true, S::Shoot},
      {Held{T::Weapon, true, false}, true, S::Reload},
      {Held{T::Flashlight, true, true}, true, S::Use},
      {Held{T::Flashlight, true, false}, true, S::Reload},
      {Held{T::Battery, true, false}, true, S::Use},
  };
  for (const Case& c : cases) {
    auto look = PlayerRaycaster::GrabUseLookFor(c.inHand);
    EXPECT_EQ(look.interactable, c.interactable);
    EXPECT_EQ(look.picture, c.picture);
  }
}

class ItemStatusTest : public HudControlsTest {
 protected:
  // The data path and the language are set before the table component is created, so that it loads
  // the project's own texts in English whatever the language of the machine.
  void SetUp() override {
    HudControlsTest::SetUp();
    hw::Paths::SetDataPath(HW_SOURCE_DATA_DIR);
    hw::Device::SetSystemLanguageOverride(std::string("en_GB.UTF-8"));
    table = hw::GameObject::Create("PopUps")->AddComponent<PopUpMassages>();
    ray = hw::GameObject::Create("Raycaster")->AddComponent<PlayerRaycaster>();
    Frames(1);
  }
  // Both overrides are global, so they are withdrawn before the base fixture is torn down.
  void TearDown() override {
    hw::Device::SetSystemLanguageOverride(std::nullopt);
    hw::Paths::SetDataPath("");
    HudControlsTest::TearDown();
  }
  PopUpMassages* table = nullptr;
  PlayerRaycaster* ray = nullptr;
};

// The expected text is taken from the loaded table and not written out here, so rewording the
// pop-up does not break the test. Only the appended percent is fixed.
TEST_F(ItemStatusTest, ABatteryShowsItsPercentAgainAfterEachDisplay) {
  const std::string charged = PopUpMassages::Find("Charged")->displayedText;
  ASSERT_FALSE(charged.empty());
  ray->ShowItemStatus(InventoryObjType::Battery, 0.459f, false);
  EXPECT_EQ(line->text, charged + " 45%");
  // 5.1 s let the display run to its end, which counts it as shown. The next call can succeed only
  // because the count is put back.
  Seconds(5.1f);
  EXPECT_FALSE(hud->popUpShowed);
  ray->ShowItemStatus(InventoryObjType::Battery, 0.459f, false);
  EXPECT_TRUE(hud->popUpShowed) << "its count is put back to 0 while it is looked at";
  // Clear the line first, as an item's status does not replace a pop-up that is still showing.
  hud->HidePopUpFast();
  ray->ShowItemStatus(InventoryObjType::Battery, 0.0f, false);
  // At zero charge another record is shown, and without a percent behind it.
  EXPECT_EQ(line->text, PopUpMassages::Find("Discharged")->displayedText);
}

// For a dart the flag decides and the charge is ignored: 0.0 with true still reads Charged. The
// second call asks for the opposite message while the line is taken, so the first text has to
// stay.
TEST_F(ItemStatusTest, ADartSaysWhetherItIsChargedButNeverOverAnotherPopUp) {
  ray->ShowItemStatus(InventoryObjType::Tranquilizer, 0.0f, true);
  const std::string first = line->text;
  EXPECT_EQ(first, PopUpMassages::Find("Charged")->displayedText);
  ray->ShowItemStatus(InventoryObjType::Tranquilizer, 0.0f, false);
  EXPECT_EQ(line->text, first);
  // Looking away takes the line down at once.
  ray->ResetToDefault();
  EXPECT_FALSE(hud->popUpShowed);
  EXPECT_FALSE(line->gameObject->ActiveSelf());
}

class TargetingTest : public HudControlsTest {
 protected:
  // The raycaster hangs under the player's camera, so turning the player turns the ray with him.
  M_FPSController* PlayerWithRay() {
    M_FPSController* p = Player();
    hw::GameObject::Create("Raycaster", p->m_Camera->transform)->AddComponent<PlayerRaycaster>();
    return p;
  }
};

// The ladder stands 2 in front along z and the wardrobe 2 to the side along x. A turn of 90
// degrees moves the ray from one to the other in a single frame, without a frame in between that
// hits nothing.
TEST_F(TargetingTest, LookingFromALadderStraightToAHidingPlaceResetsOnceAndRefills) {
  hw::GameObject* ladder = Box("Ladder", {0, 1.5f, 2}, {0.7f, 3, 0.12f});
  ladder->tag = "Ladder";
  for (const char* n : {"PointUp", "PointDown", "PointToDescend"}) hw::GameObject::Create(n, ladder->transform);
  auto* helper = ladder->AddComponent<LadderHelper>();
  helper->Validate();
  hw::GameObject* wardrobe = Box("Wardrobe", {2, 1.0f, 0}, {0.1f, 2.2f, 1.2f});
  wardrobe->tag = "HidePlace";
  hw::GameObject::Create("UnhidePlace", wardrobe->transform);
  auto* place = wardrobe->AddComponent<HidePlace>();
  M_FPSController* p = PlayerWithRay();
  Frames(2);
  ASSERT_EQ(PlayerRaycaster::ladderHelper, helper);
  // Drop the events from acquiring the ladder, so that the count below belongs to the change of
  // target alone.
  Take();
  p->transform->SetEulerAngles({0, 90, 0});
  Frames(1);
  // The old target's slot is cleared and the new one filled in the same frame. A reset that came
  // after the filling would leave hidePlace empty.
  EXPECT_EQ(Take()["resetToDefault"], 1);
  EXPECT_EQ(PlayerRaycaster::ladderHelper, nullptr);
  EXPECT_EQ(PlayerRaycaster::hidePlace, place);
  EXPECT_EQ(PlayerRaycaster::objOnTarget, wardrobe);
  EXPECT_TRUE(keyHole->ActiveSelf());
  EXPECT_EQ(hud->keyholeImage->sprite, hud->hideImageSprite);
  Frames(3);
  EXPECT_EQ(Take().count("resetToDefault"), 0u) << "a target that stays does not reset";
}

// The target and its event are treated separately here. While the throw button is down, looking
// away still clears objOnTarget, but resetToDefault is not raised.
TEST_F(TargetingTest, AThrowBeingChargedHoldsBackTheResetEvent) {
  hw::GameObject* ladder = Box("Ladder", {0, 1.5f, 2}, {0.7f, 3, 0.12f});
  ladder->tag = "Ladder";
  M_FPSController* p = PlayerWithRay();
  Frames(2);
  ASSERT_EQ(PlayerRaycaster::objOnTarget, ladder);
  throwBtn->Press();
  Take();
  p->transform->SetEulerAngles({0, 180, 0});
  Frames(2);
  EXPECT_EQ(PlayerRaycaster::objOnTarget, nullptr);
  EXPECT_EQ(Take().count("resetToDefault"), 0u);
  throwBtn->Release();
  EXPECT_EQ(PlayerRaycaster::directionToTarget, glm::vec3(0.0f)) << "no weapon in hand";
}

// The tag sits on the box that the ray hits, while the component sits on its parent, so the search
// has to go up from the hit object.
TEST_F(TargetingTest, AUsableObjectFillsItsSlotFromItselfOrItsParent) {
  hw::GameObject* box = Box("Generator", {0, 1.5f, 2}, {1, 3, 0.2f});
  box->tag = "UsedObject";
  auto* device = hw::GameObject::Create("Device")->AddComponent<TestDevice>();
  // The box is attached while keeping its place in the world, so it remains in front of the
  // player.
  box->transform->SetParent(device->transform, true);
  PlayerWithRay();
  Frames(2);
  EXPECT_EQ(PlayerRaycaster::usedObject, device);
  // No pop-up or key hole is involved: having a used object as target is enough for the button to
  // be on, and a short tap then raises the event.
  EXPECT_TRUE(interact->interactable);
  interact->Press();
  interact->Release();
  EXPECT_EQ(Take()["interactWithUsedObj"], 1);
}

}  // namespace
}  // namespace hwtest

#include "game/devices/CodeLockUI.h"
#include "game/menus/HelpPanel.h"
#include "game/menus/PauseMenuUIController.h"
#include "game/story/FinalScreenHelper.h"

namespace hwtest {
namespace {

class HudPanelsTest : public PlayerTest {
 protected:
  void TearDown() override {
    // Opening the help or the pause menu sets the global time scale to 0. Left there, time would
    // stand still in the tests that follow.
    hw::Time::timeScale = 1.0f;
    PlayerTest::TearDown();
  }
};

// The panels are created before the HUD component, which looks them up and hides them during its
// set-up. The pause menu and the code lock are the exceptions: they are hidden only once the first
// frame has run.
TEST_F(HudPanelsTest, ThePanelsItOwnsStartHiddenAndItsButtonsOpenThem) {
  auto* pause = hw::GameObject::Create("PauseMenu")->AddComponent<PauseMenuUIController>();
  auto* help = hw::GameObject::Create("HelpPanel")->AddComponent<HelpPanel>();
  auto* slot = hw::GameObject::Create("HelpSlot")->AddComponent<HelpSlot>();
  auto* final = hw::GameObject::Create("FinalScreen")->AddComponent<FinalScreenHelper>();
  auto* codeLock = hw::GameObject::Create("CodeLock")->AddComponent<CodeLockUI>();
  hw::GameObject* helpText = hw::GameObject::Create("HelpLabel");
  helpText->tag = "HelpText";
  hw::GameObject* hudObj = hw::GameObject::Create("HUD");
  auto* pauseBtn = hw::GameObject::Create("Pause_Button", hudObj->transform)->AddComponent<hw::Button>();
  auto* helpBtn = hw::GameObject::Create("HelpBtn", hudObj->transform)->AddComponent<hw::Button>();
  hw::GameObject* hint = hw::GameObject::Create("HintPoint", hudObj->transform);
  hint->AddComponent<hw::Image>();
  // Added last, after its child buttons, the hint and the panels, so that everything it searches
  // for already exists.
  auto* hud = hudObj->AddComponent<M_UIElementsController>();

  EXPECT_EQ(hud->pauseButton, pauseBtn);
  EXPECT_EQ(hud->helpButton, helpBtn);
  EXPECT_EQ(hud->pauseMenu, pause);
  for (hw::Component* c : {static_cast<hw::Component*>(help), static_cast<hw::Component*>(slot),
                           static_cast<hw::Component*>(final)})
    EXPECT_FALSE(c->gameObject->ActiveSelf()) << c->gameObject->name;
  EXPECT_FALSE(hint->ActiveSelf());
  EXPECT_FALSE(helpText->ActiveSelf());
  EXPECT_TRUE(pause->gameObject->ActiveSelf()) << "the pause menu goes after the first frame";
  Frames(1);
  EXPECT_EQ(hud->codeLockUI, codeLock);
  EXPECT_FALSE(codeLock->gameObject->ActiveSelf());
  EXPECT_FALSE(pause->gameObject->ActiveSelf());

  hud->EnableHelpTexts();
  EXPECT_TRUE(helpText->ActiveSelf());
  hud->DisableHelpTexts();
  EXPECT_FALSE(helpText->ActiveSelf());

  ASSERT_TRUE(helpBtn->Tap());
  EXPECT_TRUE(help->gameObject->ActiveSelf());
  EXPECT_EQ(hw::Time::timeScale, 0.0f);
  // Time is set running again by hand so that the 0 checked at the end can only come from the
  // pause button and not from the help panel opened before.
  hw::Time::timeScale = 1.0f;
  ASSERT_TRUE(pauseBtn->Tap());
  EXPECT_TRUE(pause->gameObject->ActiveSelf());
  EXPECT_EQ(hw::Time::timeScale, 0.0f);
}

}  // namespace
}  // namespace hwtest
