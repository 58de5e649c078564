// The HUD's action buttons, hold indicators and pop-up line, and what the targeting ray
// does to them.
#include <map>
#include <string>

#include "../player/PlayerFixture.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Text.h"
#include "game/player/I_UsedObject.h"
#include "game/player/Interactable.h"
#include "game/story/GlobalSettings.h"
#include "engine/storage/Paths.h"
#include "engine/system/Device.h"
#include "game/text/PopUp.h"
#include "game/text/PopUpMassages.h"

namespace hwtest {
namespace {

class TestDevice : public hw::Component, public I_UsedObject {
 public:
  void UsedProcess() override { ++used; }
  int used = 0;
};

// Base fixture for the HUD tests. It builds the widgets under the names the HUD looks for, adds
// the HUD, and subscribes a counter to the static events it watches. A test then presses buttons
// and compares what Take() returns. The fixtures below add the text table, the player with the
// ray, and the inventory on top of this.
class HudControlsTest : public PlayerTest {
 protected:
  hw::Button* MakeButton(const char* name, hw::Transform* parent) {
    hw::GameObject* g = hw::GameObject::Create(name, parent);
    g->AddComponent<hw::Image>();
    return g->AddComponent<hw::Button>();
  }
  void SetUp() override {
    PlayerTest::SetUp();
    settings.Open("hud");
    Floor();
    hw::GameObject* canvas = hw::GameObject::Create("Canvas");
    // The object names are the link between scene and HUD, and the widgets are made before the HUD
    // component so that its set-up can find them. A renamed object would leave the matching HUD
    // pointer without its widget.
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
    // The HUD's set-up leaves the action buttons off. They are switched on here because many tests
    // press them with no ray in the scene to enable them.
    for (hw::Button* b : {interact, grabUse, throwBtn}) b->SetInteractable(true);
    Count(M_UIElementsController::keyHoleActivate, "keyHoleActivate");
    Count(M_UIElementsController::keyHoleDeActivate, "keyHoleDeActivate");
    Count(M_UIElementsController::useGrabButtonClick, "useGrabButtonClick");
    Count(M_UIElementsController::useGrabButtonDown, "useGrabButtonDown");
    Count(M_UIElementsController::useGrabButtonUp, "useGrabButtonUp");
    Count(M_UIElementsController::throwButtonClick, "throwButtonClick");
    Count(M_UIElementsController::throwButtonDown, "throwButtonDown");
    // This event gets its own listener because the ring must be read while the event is being
    // raised. The HUD empties the ring as part of the release, so a reading taken after Release()
    // would give 0.
    M_UIElementsController::throwButtonUp.Subscribe(hw::EventKey{this, {}}, [this] {
      ++events["throwButtonUp"];
      ringAtThrow = hud->CircleProgress();
    });
    subscribed.push_back(&M_UIElementsController::throwButtonUp);
    Count(M_UIElementsController::interactWithUsedObj, "interactWithUsedObj");
    Count(M_UIElementsController::interactWithLadder, "interactWithLadder");
    Count(PlayerRaycaster::resetToDefault, "resetToDefault");
  }
  void TearDown() override {
    // The events are static and outlive the test, while the listeners hold a pointer to this
    // fixture. They have to leave before the fixture is destroyed, or the next raise would call
    // into a dead object.
    for (hw::Event<>* e : subscribed) e->UnsubscribeAll(this);
    hw::Registry::Get().ResetStatics();
    settings.Close();
    PlayerTest::TearDown();
  }
  // The listener keeps the name as a bare pointer, so callers must pass a string that lives as
  // long as the subscription; the callers here pass literals. The event is also remembered, so
  // that TearDown can unsubscribe from it.
  void Count(hw::Event<>& e, const char* name) {
    e.Subscribe(hw::EventKey{this, {}}, [this, name] { ++events[name]; });
    subscribed.push_back(&e);
  }
  hw::Button* ByName(std::string_view n) const {
    if (n == "throw") return throwBtn;
    if (n == "grab") return grabUse;
    if (n == "interact") return interact;
    // Any other name, such as "none" in the test table, means that no button is held.
    return nullptr;
  }
  // Every event raised so far, by name, then forgotten.
  std::map<std::string, int> Take() {
    std::map<std::string, int> out;
    // The swap leaves the fixture's map empty, so the next call reports only what was raised after
    // this one. Tests also call Take() just to drop the events of their preparation.
    out.swap(events);
    return out;
  }

  TempSettings settings;
  M_UIElementsController* hud = nullptr;
  hw::Button* interact = nullptr;
  hw::Button* grabUse = nullptr;
  hw::Button* throwBtn = nullptr;
  hw::GameObject* keyHole = nullptr;
  hw::Text* line = nullptr;
  hw::GameObject* vignette = nullptr;
  std::map<std::string, int> events;
  std::vector<hw::Event<>*> subscribed;
  // Starts below any fill a ring can have, so a throw event that never came cannot pass for an
  // empty ring.
  float ringAtThrow = -1.0f;
};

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
      // The holder is pressed with pointer 7 and the tapped button with the default pointer, like
      // two fingers on the screen. The press is asserted because a refused holder would make the
      // case meaningless.
      ASSERT_TRUE(holder->Press(7));
    }
    // Drops the events of the holder's own press, so that the comparison below sees the tap alone.
    Take();
    hw::Button* tapped = ByName(c.tapped);
    tapped->Press();
    Frames(1);
    tapped->Release();
    // The whole map is compared, so an extra event fails as well as a missing one. A tap on grab,
    // for instance, gives a down and a click but no useGrabButtonUp, since no progress is showing.
    EXPECT_EQ(Take(), c.expected);
    if (holder) {
      // The second argument says the finger was let go off the button, so the holder's press ends
      // without a click.
      holder->Release(7, false);
    }
    Frames(1);
    Take();
    // The pressed flags must all be down again here, or the next row would start with a button
    // that still counts as held.
    EXPECT_FALSE(M_UIElementsController::throwBtnPressed);
    EXPECT_FALSE(M_UIElementsController::grabUseBtnPressed);
    EXPECT_FALSE(hud->interactBtnPressed);
  }
}

// Two thumbs: the interact button goes down while the throw or grab/use button is already
// held. Letting go of the first one still ends its press; if it did not, its flag would stay
// down and every other action button would refuse input from then on.
TEST_F(HudControlsTest, AReleaseEndsItsOwnPressEvenAfterAnotherButtonWentDown) {
  struct Case {
    const char* first;
    const char* upEvent;  // what its release reports for the progress it showed
  };
  const Case cases[] = {{"throw", "throwButtonUp"}, {"grab", "useGrabButtonUp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    hw::Button* first = ByName(c.first);
    ASSERT_TRUE(first->Press(7));
    // Long enough for the ring to be partly filled: the throw test below finds it about half full
    // after 1.0 s and full after 1.6 s. The release then has a real charge to end.
    Seconds(1.2f);  // a throw is charging by now
    ASSERT_TRUE(interact->Press(8));
    // A device's timed use shows its progress while the grab/use button is held.
    if (first == grabUse) hud->keyHoleProgressBar->SetFillAmount(0.3f);
    Take();
    first->Release(7, false);
    auto raised = Take();
    // The lookup with [] adds a zero entry when the event is missing, which gives a plain 1
    // against 0 failure and touches only this local copy.
    EXPECT_EQ(raised[c.upEvent], 1) << "the press that was accepted ends like any other";
    EXPECT_FALSE(M_UIElementsController::throwBtnPressed);
    EXPECT_FALSE(M_UIElementsController::grabUseBtnPressed);
    EXPECT_EQ(hud->CircleProgress(), 0.0f);
    interact->Release(8, false);
    // The wait gives a charge that was still running time to fill the ring again, which a check
    // made right after the release could not notice.
    Seconds(1.0f);
    EXPECT_EQ(hud->CircleProgress(), 0.0f) << "the charge stopped with the release";
    Take();
    // Nothing is down now: both other action buttons act again.
    grabUse->Press();
    grabUse->Release();
    throwBtn->Press();
    throwBtn->Release();
    raised = Take();
    EXPECT_EQ(raised["useGrabButtonDown"], 1);
    EXPECT_EQ(raised["throwButtonDown"], 1);
    Frames(1);
  }
}

TEST_F(HudControlsTest, AShortThrowTapOnlyClicksAndALongHoldThrowsWithAFullRing) {
  throwBtn->Press();
  // At 0.4 s the charge has not begun, so the release counts as a click. The exact map below also
  // shows that no throwButtonUp was raised.
  Seconds(0.4f);
  throwBtn->Release();
  EXPECT_EQ(Take(), (std::map<std::string, int>{{"throwButtonDown", 1}, {"throwButtonClick", 1}}));
  EXPECT_EQ(hud->CircleProgress(), 0.0f);

  throwBtn->Press();
  // The press goes on across both waits: the ring is read at 1.0 s, about half full, and again at
  // 1.6 s, where it has reached 1 and stays there.
  Seconds(1.0f);
  EXPECT_GT(hud->CircleProgress(), 0.4f);
  EXPECT_LT(hud->CircleProgress(), 0.6f);
  Seconds(0.6f);
  EXPECT_FLOAT_EQ(hud->CircleProgress(), 1.0f);
  throwBtn->Release();
  EXPECT_FLOAT_EQ(ringAtThrow, 1.0f) << "listeners read the ring before it empties";
  EXPECT_EQ(hud->CircleProgress(), 0.0f);
  auto raised = Take();
  EXPECT_EQ(raised["throwButtonUp"], 1);
}

TEST_F(HudControlsTest, ReleasingTheInteractHoldEarlyOnlyEndsTheHold) {
  // The indicator is switched on by hand, as the ray would do for a target with something to hold
  // for. Without a ray in this test nothing else would show it.
  keyHole->SetActive(true);
  interact->Press();
  Seconds(1.0f);
  // About half full after 1.0 s. The bar does not fill evenly from the moment of the press,
  // because the door tests below reach the end of the hold within 1.6 s.
  EXPECT_NEAR(hud->KeyHoleProgress(), 0.5f, 0.05f);
  interact->Release();
  Frames(2);
  auto raised = Take();
  EXPECT_EQ(raised["keyHoleDeActivate"], 1);
  // Asks with count(), so that an event that was never raised is told apart from an entry with the
  // value 0.
  EXPECT_EQ(raised.count("keyHoleActivate"), 0u);
  EXPECT_FALSE(hud->interactHold);
}

TEST_F(HudControlsTest, GrabUseReleaseReportsOnlyWhileAProgressShows) {
  grabUse->Press();
  grabUse->Release();
  // The bar is empty here, and the fill of the bar at the moment of release decides whether the
  // event is raised. A device that needs to hear this event must therefore show some progress
  // before the button goes up.
  EXPECT_EQ(Take().count("useGrabButtonUp"), 0u);
  // A device's timed use drives the key-hole progress while the button is held.
  grabUse->Press();
  hud->keyHoleProgressBar->SetFillAmount(0.3f);
  grabUse->Release();
  EXPECT_EQ(Take()["useGrabButtonUp"], 1);
}

TEST_F(HudControlsTest, TheGrabUseButtonShowsThePictureOfEachSelection) {
  // One white pixel is enough for each picture: the test compares sprite pointers, so the four
  // only need to be separate objects.
  const uint8_t px[4] = {255, 255, 255, 255};
  hud->grabBtnSprite = hw::Sprite::FromPixels("test/grab", 1, 1, px);
  hud->useBtnSprite = hw::Sprite::FromPixels("test/use", 1, 1, px);
  hud->shootBtnSprite = hw::Sprite::FromPixels("test/shoot", 1, 1, px);
  hud->reloadBtnSprite = hw::Sprite::FromPixels("test/reload", 1, 1, px);
  using S = UseGrabSpriteSelection;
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

TEST_F(HudControlsTest, ThePursuitVignetteFollowsThePursuit) {
  EXPECT_FALSE(vignette->ActiveSelf());
  AI_Enemy_Controller::startPursuit.Raise();
  EXPECT_TRUE(vignette->ActiveSelf());
  AI_Enemy_Controller::stopPursuit.Raise();
  EXPECT_FALSE(vignette->ActiveSelf());
  // A HUD switched off no longer listens.
  hud->SetEnabled(false);
  AI_Enemy_Controller::startPursuit.Raise();
  EXPECT_FALSE(vignette->ActiveSelf());
}

class PopUpLineTest : public HudControlsTest {
 protected:
  // Builds a record without the text table. The interval is measured in game time, and 0 means no
  // wait between showings.
  PopUp Record(const char* name, const char* text, int interval = 0) {
    PopUp p(name);
    p.displayedText = text;
    p.interval = interval;
    return p;
  }
  // Game time is kept in the settings store, so writing it there moves the pop-ups' clock without
  // letting real time pass.
  static void SetGameTime(int t) { hw::Settings::SetInt("GameTime", t); }
};

TEST_F(PopUpLineTest, ASecondPopUpTakesTheLineButTheFirstTimerRunsOn) {
  PopUp first = Record("First", "one");
  PopUp second = Record("Second", "two");
  hud->ShowPopUp(&first, 2.0f);
  EXPECT_EQ(line->text, "one");
  EXPECT_TRUE(hud->popUpShowed);
  Seconds(1.0f);
  hud->ShowPopUp(&second, 5.0f);
  EXPECT_EQ(line->text, "two");
  // 2.1 s have now passed since the first record was shown. The second record asked for 5 s but
  // has had only 1.1 s, and goes away with the first one's timer.
  Seconds(1.1f);
  EXPECT_FALSE(hud->popUpShowed) << "the first record's 2 s timer ends the line";
  EXPECT_FALSE(line->gameObject->ActiveSelf());
  // The showing is credited to the record whose timer ended it. The second one gave its text but
  // had its display cut short, so its count stays 0.
  EXPECT_EQ(first.NumbersOfDisplay(), 1);
  EXPECT_EQ(second.NumbersOfDisplay(), 0);
}

TEST_F(PopUpLineTest, ARepeatIntervalCountsInGameTime) {
  PopUp p = Record("Interval", "again", 10);
  SetGameTime(40);
  hud->ShowPopUp(&p, 0.5f);
  // The first display has to be over before the repeats are tried, or popUpShowed would still be
  // true from that showing.
  Seconds(0.6f);
  EXPECT_EQ(p.lastShowTime, 40);
  // Shown at 40 with an interval of 10, the record is refused while fewer than 10 have passed: at
  // 49 the difference is 9. At 50 it is exactly 10, and that is enough.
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
  EXPECT_EQ(GlobalSettings::GameTime(), 30);
  // The count rises when a display ends, not when it starts, so the 0.2 s showing has to run out
  // first. It is stored under the record's name with "Count" added, and with a limit of 1 the next
  // request is refused.
  Seconds(0.3f);
  EXPECT_EQ(hw::Settings::GetInt("LimitedCount"), 1);
  hud->ShowPopUp(&p, 0.2f);
  EXPECT_FALSE(hud->popUpShowed);
  hud->ShowPopUp(nullptr, 1.0f);  // a name missing from the table
  EXPECT_FALSE(hud->popUpShowed);
}

TEST_F(PopUpLineTest, HidingFastKeepsTheCount) {
  PopUp p = Record("Fast", "gone");
  hud->ShowPopUp(&p, 3.0f);
  hud->HidePopUpFast();
  // Waits past the 3 s of the original request. If hiding had left the timer running, it would
  // have ended by now and raised the count.
  Seconds(3.5f);
  EXPECT_FALSE(hud->popUpShowed);
  EXPECT_EQ(line->text, "");
  EXPECT_EQ(p.NumbersOfDisplay(), 0);
}

TEST(BatteryStatus, ReadsTheWholePercentAfterTheChargedText) {
  // The fraction of a percent is cut off, not rounded: 0.459 is 45.9 percent and reads 45.
  EXPECT_EQ(PlayerRaycaster::BatteryStatusText("Charged", 0.459f), "Charged 45%");
  EXPECT_EQ(PlayerRaycaster::BatteryStatusText("Charged", 1.0f), "Charged 100%");
  EXPECT_EQ(PlayerRaycaster::BatteryStatusText("Заряжено", 0.01f), "Заряжено 1%");
}

class ItemStatusTest : public HudControlsTest {
 protected:
  void SetUp() override {
    HudControlsTest::SetUp();
    // The data path and the language are set before the text table is made, so that it works with
    // the project's own texts and a fixed language on every machine. Both are static settings,
    // which is why TearDown puts them back.
    hw::Paths::SetDataPath(HW_SOURCE_DATA_DIR);
    hw::Device::SetSystemLanguageOverride(std::string("en_GB.UTF-8"));
    table = hw::GameObject::Create("PopUps")->AddComponent<PopUpMassages>();
    ray = hw::GameObject::Create("Raycaster")->AddComponent<PlayerRaycaster>();
    Frames(1);
  }
  void TearDown() override {
    hw::Device::SetSystemLanguageOverride(std::nullopt);
    hw::Paths::SetDataPath("");
    HudControlsTest::TearDown();
  }
  PopUpMassages* table = nullptr;
  PlayerRaycaster* ray = nullptr;
};

TEST_F(ItemStatusTest, ABatteryShowsItsPercentAgainAfterEachDisplay) {
  const std::string charged = PopUpMassages::Find("Charged")->displayedText;
  ASSERT_FALSE(charged.empty());
  // For a battery the level decides: the charged flag is false here, yet 0.459 still gives the
  // charged text with its percent.
  ray->ShowItemStatus(InventoryObjType::Battery, 0.459f, false);
  EXPECT_EQ(line->text, charged + " 45%");
  Seconds(5.1f);
  EXPECT_FALSE(hud->popUpShowed);
  ray->ShowItemStatus(InventoryObjType::Battery, 0.459f, false);
  EXPECT_TRUE(hud->popUpShowed) << "its count is put back to 0 while it is looked at";
  // The line has to be free first, because an item's status does not replace a pop-up that is
  // still showing, as the dart test below checks.
  hud->HidePopUpFast();
  ray->ShowItemStatus(InventoryObjType::Battery, 0.0f, false);
  // An empty battery gets the bare text, with no percent after it.
  EXPECT_EQ(line->text, PopUpMassages::Find("Discharged")->displayedText);
}

TEST_F(ItemStatusTest, ADartSaysWhetherItIsChargedButNeverOverAnotherPopUp) {
  // For a dart the flag decides and the level is left out of it: the level is 0 in both calls, and
  // the first one still reads as charged.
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
  M_FPSController* PlayerWithRay() {
    M_FPSController* p = Player();
    // The raycaster hangs below the camera, so turning the player is all a test needs to aim it.
    hw::GameObject::Create("Raycaster", p->m_Camera->transform)->AddComponent<PlayerRaycaster>();
    return p;
  }
};

TEST_F(TargetingTest, LookingFromALadderStraightToAHidingPlaceResetsOnceAndRefills) {
  hw::GameObject* ladder = BoxCentredAt("Ladder", {0, 1.5f, 2}, {0.7f, 3, 0.12f});
  ladder->tag = "Ladder";
  // The three points are children of the ladder and exist before Validate() is called, which is
  // where the helper is set up.
  for (const char* n : {"PointUp", "PointDown", "PointToDescend"}) hw::GameObject::Create(n, ladder->transform);
  auto* helper = ladder->AddComponent<LadderHelper>();
  helper->Validate();
  hw::GameObject* wardrobe = BoxCentredAt("Wardrobe", {2, 1.0f, 0}, {0.1f, 2.2f, 1.2f});
  wardrobe->tag = "HidePlace";
  hw::GameObject::Create("UnhidePlace", wardrobe->transform);
  auto* place = wardrobe->AddComponent<HidePlace>();
  M_FPSController* p = PlayerWithRay();
  Frames(2);
  ASSERT_EQ(PlayerRaycaster::ladderHelper, helper);
  Take();
  p->transform->SetEulerAngles({0, 90, 0});
  // A single frame is run on purpose: within it the ladder's slot must be emptied, the event
  // raised once and the hiding place's slots filled. A reset that came after the refill would
  // leave hidePlace empty.
  Frames(1);
  EXPECT_EQ(Take()["resetToDefault"], 1);
  EXPECT_EQ(PlayerRaycaster::ladderHelper, nullptr);
  EXPECT_EQ(PlayerRaycaster::hidePlace, place);
  EXPECT_EQ(PlayerRaycaster::objOnTarget, wardrobe);
  EXPECT_TRUE(keyHole->ActiveSelf());
  EXPECT_EQ(hud->keyholeImage->sprite, hud->hideImageSprite);
  Frames(3);
  EXPECT_EQ(Take().count("resetToDefault"), 0u) << "a target that stays does not reset";
}

TEST_F(TargetingTest, AThrowBeingChargedHoldsBackTheResetEvent) {
  hw::GameObject* ladder = BoxCentredAt("Ladder", {0, 1.5f, 2}, {0.7f, 3, 0.12f});
  ladder->tag = "Ladder";
  M_FPSController* p = PlayerWithRay();
  Frames(2);
  // The ladder has no LadderHelper here, and the tagged object becomes the target all the same.
  ASSERT_EQ(PlayerRaycaster::objOnTarget, ladder);
  throwBtn->Press();
  Take();
  p->transform->SetEulerAngles({0, 180, 0});
  Frames(2);
  // The target itself is dropped as usual. What a held throw button holds back is the event, so a
  // listener to resetToDefault must not expect one for each lost target.
  EXPECT_EQ(PlayerRaycaster::objOnTarget, nullptr);
  EXPECT_EQ(Take().count("resetToDefault"), 0u);
  throwBtn->Release();
  EXPECT_EQ(PlayerRaycaster::directionToTarget.Get(), glm::vec3(0.0f)) << "no weapon in hand";
}

TEST_F(TargetingTest, AUsableObjectFillsItsSlotFromItselfOrItsParent) {
  hw::GameObject* box = BoxCentredAt("Generator", {0, 1.5f, 2}, {1, 3, 0.2f});
  box->tag = "UsedObject";
  auto* device = hw::GameObject::Create("Device")->AddComponent<TestDevice>();
  // The tag and the collider are on the box and the script is on its parent, so the ray hits one
  // object and has to look one level up for the device.
  box->transform->SetParent(device->transform, true);
  PlayerWithRay();
  Frames(2);
  EXPECT_EQ(PlayerRaycaster::usedObject, device);
  EXPECT_TRUE(interact->interactable);
  interact->Press();
  interact->Release();
  EXPECT_EQ(Take()["interactWithUsedObj"], 1);
}

}  // namespace
}  // namespace hwtest

#include "game/devices/CodeLockUI.h"
#include "game/menus/HelpPanel.h"
#include "game/story/HelpSlot.h"
#include "game/menus/PauseMenuUIController.h"
#include "game/story/FinalScreenHelper.h"

namespace hwtest {
namespace {

class HudPanelsTest : public PlayerTest {
 protected:
  void TearDown() override {
    // The help and pause panels stop the game through this static value. Left at 0, it would keep
    // time standing still in the tests that follow.
    hw::Time::timeScale = 1.0f;
    PlayerTest::TearDown();
  }
};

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
  // The HUD is added last because its set-up looks up the panels, the tagged label and its own
  // child buttons, and some of them are checked right below without a frame in between.
  auto* hud = hudObj->AddComponent<M_UIElementsController>();

  EXPECT_EQ(hud->pauseButton, pauseBtn);
  EXPECT_EQ(hud->helpButton, helpBtn);
  EXPECT_EQ(hud->pauseMenu, pause);
  // The panels have different types, so they are cast to their common base to go through one loop.
  for (hw::Component* c : {static_cast<hw::Component*>(help), static_cast<hw::Component*>(slot),
                           static_cast<hw::Component*>(final)})
    EXPECT_FALSE(c->gameObject->ActiveSelf()) << c->gameObject->name;
  EXPECT_FALSE(hint->ActiveSelf());
  EXPECT_FALSE(helpText->ActiveSelf());
  EXPECT_TRUE(pause->gameObject->ActiveSelf()) << "the pause menu goes after the first frame";
  Frames(1);
  // The code lock is checked after a frame has run, together with the pause menu, and not among
  // the panels that are hidden straight away.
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
  // Time is started again by hand, so that the zero checked after the pause tap comes from the
  // pause button and is not left over from the help panel.
  hw::Time::timeScale = 1.0f;
  ASSERT_TRUE(pauseBtn->Tap());
  EXPECT_TRUE(pause->gameObject->ActiveSelf());
  EXPECT_EQ(hw::Time::timeScale, 0.0f);
}

}  // namespace
}  // namespace hwtest

// ---- items, doors and drawers under the targeting ray -------------------------------------

#include "engine/scene/Transform.h"
#include "game/devices/DoorController.h"
#include "game/devices/DrawerController.h"
#include "game/inventory/EditorInventoryItem.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/M_Inventory.h"
#include "game/inventory/InventorySlot.h"
#include "game/inventory/Weapon.h"

namespace hwtest {
namespace {

// A door whose toggles are counted; the swing itself is the door's own business.
class CountingDoor : public DoorController {
 public:
  // Counts the call instead of swinging the leaf, so the door stays where the ray can find it
  // however often a test toggles it.
  void OpenCloseDoor(bool enemy) override {
    ++toggles;
    byEnemy = enemy;
  }
  int toggles = 0;
  // Starts as true, so that a false after a tap must have been written by the player's call.
  bool byEnemy = true;
};

TEST(InventoryItemRecord, TheChargeStaysBetweenEmptyAndFullAndDecidesCharged) {
  // Each pair is the level set and the level kept: -0.2 is raised to 0 and 1.7 is lowered to 1.
  // The charged flag follows the kept level and is true for anything above 0.
  const std::pair<float, float> cases[] = {{0.459f, 0.459f}, {0.0f, 0.0f}, {-0.2f, 0.0f}, {1.0f, 1.0f}, {1.7f, 1.0f}};
  for (auto [set, stored] : cases) {
    InventoryItem item;
    item.charged = set <= 0.0f;  // the opposite of what the charge will say
    item.ChargeLevel(set);
    EXPECT_FLOAT_EQ(item.ChargeLevel(), stored) << set;
    EXPECT_EQ(item.charged, stored > 0.0f) << set;
  }
}

TEST(InventoryItemRecord, UseReachesTheTargetOnlyForAUsableItem) {
  TestDevice device;
  InventoryItem item;
  PlayerRaycaster::usedObject = nullptr;
  item.usable = true;
  item.Use();  // nothing targeted: nothing to reach
  PlayerRaycaster::usedObject = &device;
  item.usable = false;
  item.Use();
  EXPECT_EQ(device.used, 0);
  item.usable = true;
  item.Use();
  EXPECT_EQ(device.used, 1);
  // The device is a local variable, so the static slot has to let go of it before the test
  // returns.
  PlayerRaycaster::usedObject = nullptr;
}

// Fixture with the whole chain in place: HUD, pop-up texts, a player with the ray on his camera,
// and an inventory of two slots. Items and doors are put in front of the player, and the tests
// follow them from the ray to the HUD and into the hand.
class ItemTargetingTest : public HudControlsTest {
 protected:
  void SetUp() override {
    HudControlsTest::SetUp();
    hw::Paths::SetDataPath(HW_SOURCE_DATA_DIR);
    hw::Device::SetSystemLanguageOverride(std::string("en_GB.UTF-8"));
    const uint8_t px[4] = {255, 255, 255, 255};
    hud->keyHoleImageSprite = hw::Sprite::FromPixels("test/keyhole", 1, 1, px);
    hud->keyHoleProgressBarSprite = hw::Sprite::FromPixels("test/keyholeProgress", 1, 1, px);
    hud->transperentSprite = hw::Sprite::FromPixels("test/transparent", 1, 1, px);
    hud->grabBtnSprite = hw::Sprite::FromPixels("test/grab", 1, 1, px);
    hud->useBtnSprite = hw::Sprite::FromPixels("test/use", 1, 1, px);
    hud->shootBtnSprite = hw::Sprite::FromPixels("test/shoot", 1, 1, px);
    hud->reloadBtnSprite = hw::Sprite::FromPixels("test/reload", 1, 1, px);
    hw::GameObject::Create("PopUps")->AddComponent<PopUpMassages>();
    player = Player();
    ray = hw::GameObject::Create("Raycaster", player->m_Camera->transform)->AddComponent<PlayerRaycaster>();
    // Two slots: picked-up items wait there until a slot takes them in hand.
    hw::GameObject* row = hw::GameObject::Create("Inventory");
    // The slots are made as children of the row before the inventory component is added to it, so
    // they are already there when the inventory is set up.
    for (const char* name : {"Slot1", "Slot2"}) slots.push_back(hw::GameObject::Create(name, row->transform)->AddComponent<InventorySlot>());
    inventory = row->AddComponent<M_Inventory>();
    // The base fixture switched these buttons on. They go off again here, so that a button found
    // on later was enabled by the targeting.
    for (hw::Button* b : {interact, grabUse, throwBtn}) b->SetInteractable(false);
  }
  void TearDown() override {
    // These static slots hold plain pointers to items, doors and drawers of this test. They are
    // emptied before the scene goes, so the next test does not start with pointers to dead
    // objects.
    M_Inventory::currentInvItem = nullptr;
    M_Inventory::objInHands = nullptr;
    PlayerRaycaster::doorController = nullptr;
    PlayerRaycaster::drawerController = nullptr;
    PlayerRaycaster::inventoryItem = nullptr;
    hw::Device::SetSystemLanguageOverride(std::nullopt);
    hw::Paths::SetDataPath("");
    HudControlsTest::TearDown();
  }
  // A pick-up item lying 1.5 m in front of the player's eyes.
  EditorInventoryItem* Item(InventoryObjType type, const char* name = "Thing", glm::vec3 at = {0, 1.75f, 1.5f}) {
    hw::GameObject* g = BoxCentredAt(name, at, {0.3f, 0.3f, 0.3f});
    g->tag = "InventoryItem";
    // Without this the item would fall out of the ray's line during the frames a test runs.
    g->AddComponent<hw::Rigidbody>()->useGravity = false;
    auto* e = g->AddComponent<EditorInventoryItem>();
    e->inventoryItem.type = type;
    // Called after the type is set, because validation depends on it: a weapon item, for example,
    // has its weapon script once this is done. It also tidies the object's name.
    e->ValidateItem();
    return e;
  }
  // A door as the town builds it: the script on a hinge object, the tagged leaf below it.
  CountingDoor* Door(bool keyHole, glm::vec3 at = {0, 1.5f, 2}) {
    hw::GameObject* hinge = hw::GameObject::Create("Door");
    hinge->transform->SetPosition(at);
    hw::GameObject* leaf = BoxCentredAt("Leaf", at, {1, 2.2f, 0.1f});
    leaf->tag = "Door";
    leaf->transform->SetParent(hinge->transform, true);
    // The peephole's camera place is the leaf's child "CameraPlace".
    if (keyHole) hw::GameObject::Create("CameraPlace", leaf->transform);
    // The script is added once the leaf and its camera place are under the hinge. The check on the
    // next line runs with no frame in between, so the door must find the place while it is being
    // added.
    auto* door = hinge->AddComponent<CountingDoor>();
    EXPECT_EQ(door->keyHoleCameraPlace != nullptr, keyHole);
    return door;
  }
  hw::Image* GrabImage() const { return grabUse->gameObject->GetComponent<hw::Image>(); }

  M_FPSController* player = nullptr;
  PlayerRaycaster* ray = nullptr;
  M_Inventory* inventory = nullptr;
  std::vector<InventorySlot*> slots;
};

TEST_F(ItemTargetingTest, APickUpItemFillsItsSlotAndOffersTheGrabButton) {
  EditorInventoryItem* key = Item(InventoryObjType::Key, "Key Home(Clone)");
  // Validation removes the space and the "(Clone)" ending, and gives the same name to the record
  // and to its scene object. Code that looks an item up by name has to use this form.
  EXPECT_EQ(key->inventoryItem.name, "KeyHome");
  EXPECT_EQ(key->gameObject->name, "KeyHome");
  EXPECT_EQ(key->inventoryItem.ID.size(), 36u);
  Frames(2);
  EXPECT_EQ(PlayerRaycaster::inventoryItem, &key->inventoryItem);
  EXPECT_EQ(PlayerRaycaster::objOnTarget, key->gameObject);
  EXPECT_TRUE(grabUse->interactable);
  EXPECT_EQ(hud->useGrabState, UseGrabSpriteSelection::Grab);
  // The centre dot turns green but keeps its own alpha, which is why the expected colour takes its
  // alpha from the dot itself.
  EXPECT_EQ(hud->center->color, glm::vec4(0, 1, 0, hud->center->color.a));
  EXPECT_FALSE(hud->popUpShowed) << "a key has no status line";
  player->transform->SetEulerAngles({0, 180, 0});
  Frames(1);
  EXPECT_EQ(PlayerRaycaster::inventoryItem, nullptr);
  EXPECT_FALSE(grabUse->interactable);
}

TEST_F(ItemTargetingTest, ABatteryShowsItsChargeWhileLookedAtAndTakesItAwayAfter) {
  EditorInventoryItem* battery = Item(InventoryObjType::Battery, "Battery");
  battery->inventoryItem.ChargeLevel(0.459f);
  Frames(2);
  EXPECT_EQ(line->text, PopUpMassages::Find("Charged")->displayedText + " 45%");
  EXPECT_TRUE(hud->popUpShowed);
  player->transform->SetEulerAngles({0, 180, 0});
  Frames(1);
  EXPECT_FALSE(hud->popUpShowed);
  EXPECT_FALSE(line->gameObject->ActiveSelf());
}

TEST_F(ItemTargetingTest, TappingGrabStoresTheItemAndItsSlotTakesItInHandOutOfTheRay) {
  EditorInventoryItem* key = Item(InventoryObjType::Key, "Key");
  key->inventoryItem.localPositionInHands = {0.1f, 0.0f, 0.2f};
  Frames(2);
  ASSERT_TRUE(grabUse->Tap());
  Frames(1);
  // Picking up and taking in hand are two steps. The tap stores the item in the first slot and
  // hides its object, and the click on the slot then shows it at the hand.
  EXPECT_EQ(M_Inventory::currentInvItem, nullptr) << "a picked-up key goes into its slot";
  EXPECT_EQ(slots[0]->singleObject, &key->inventoryItem);
  EXPECT_FALSE(key->gameObject->ActiveSelf());
  slots[0]->OnClick();
  Frames(1);
  EXPECT_EQ(M_Inventory::currentInvItem, &key->inventoryItem);
  EXPECT_EQ(M_Inventory::objInHands, key->gameObject);
  EXPECT_EQ(key->transform->Parent(), player->rightHandItemPlace);
  EXPECT_EQ(key->transform->LocalPosition(), key->inventoryItem.localPositionInHands);
  // In hand the item's body is kinematic, so it follows the hand and is not moved by physics.
  EXPECT_TRUE(key->inventoryItem.rigidBody->IsKinematic());
  EXPECT_TRUE(throwBtn->interactable);
  Frames(2);
  // The item now sits close in front of the camera. If the ray could hit it, it would block
  // whatever lies behind it and be offered for grabbing again.
  EXPECT_NE(PlayerRaycaster::objOnTarget, key->gameObject) << "the ray must not rest on the item in hand";
  EXPECT_FALSE(grabUse->interactable) << "a key in hand is not usable by itself";
}

// After a reset (the ray leaving what it rested on) the grab/use button tells what the item in
// hand can do. Each check starts the button in the state the reset must change, and from each
// of the four pictures, so a reset that leaves the button as it was cannot pass.
TEST_F(ItemTargetingTest, TheResetLeavesTheGrabButtonAsTheItemInHandWants) {
  using T = InventoryObjType;
  using S = UseGrabSpriteSelection;
  const S pictures[] = {S::Grab, S::Use, S::Shoot, S::Reload};
  // The picture after a reset with `inHand` in hand, from `before`.
  auto resetFrom = [&](InventoryItem* inHand, S before) {
    M_Inventory::currentInvItem = inHand;
    hud->UseGrabButtonChangeSprite(before);
    grabUse->SetInteractable(!(inHand && inHand->usable));
    ray->ResetToDefault();
    return hud->useGrabState;
  };

  // It can be pressed exactly when the item in hand is usable, whatever its kind and charge.
  InventoryItem any;
  // Walks the kinds as whole numbers, so it relies on Key and Other being the first and last kinds
  // with no gaps between them. A kind added outside that range would be left untested.
  for (int t = int(T::Key); t <= int(T::Other); ++t)
    for (bool usable : {false, true})
      for (bool charged : {false, true}) {
        any.type = T(t);
        any.usable = usable;
        any.charged = charged;
        resetFrom(&any, S::Grab);
        EXPECT_EQ(grabUse->interactable, usable) << InventoryObjTypeName(any.type) << (charged ? ", charged" : ", empty");
      }

  for (S before : pictures) {
    SCOPED_TRACE(int(before));
    // Nothing in hand: off, and the picture stays.
    EXPECT_EQ(resetFrom(nullptr, before), before);
    // With nothing in hand the reset switches the button off but leaves its picture alone, so
    // useGrabState cannot be read as a sign that something is held.
    EXPECT_FALSE(grabUse->interactable);
    // What cannot be used is only grabbed.
    InventoryItem key;
    // Usable is not set here: a new record starts as not usable, and that is what makes the grab
    // picture the expected one.
    key.type = T::Key;
    EXPECT_EQ(resetFrom(&key, before), S::Grab);
    // A weapon shoots while charged; once the shot empties it, it asks for a reload.
    InventoryItem gun;
    gun.type = T::Weapon;
    gun.usable = gun.charged = true;
    EXPECT_EQ(resetFrom(&gun, before), S::Shoot);
    gun.charged = false;
    // The empty gun is still usable, so the button stays on: pressing it is how a reload is asked
    // for. Charge picks the picture, and usable decides whether it can be pressed.
    EXPECT_EQ(resetFrom(&gun, before), S::Reload);
    // A flashlight is used while charged and asks for a reload when flat.
    InventoryItem torch;
    torch.type = T::Flashlight;
    torch.usable = torch.charged = true;
    EXPECT_EQ(resetFrom(&torch, before), S::Use);
    torch.charged = false;
    EXPECT_EQ(resetFrom(&torch, before), S::Reload);
    // Anything else usable is used, charged or not.
    for (T other : {T::Tool, T::Trap, T::Battery, T::Other})
      for (bool charged : {false, true}) {
        InventoryItem thing;
        thing.type = other;
        thing.usable = true;
        thing.charged = charged;
        EXPECT_EQ(resetFrom(&thing, before), S::Use) << InventoryObjTypeName(other);
      }
  }
  // The slot still points at a record made inside the loop, which no longer exists, so it is
  // cleared before anything can read it.
  M_Inventory::currentInvItem = nullptr;
}

TEST_F(ItemTargetingTest, PressingUseOnATargetedDeviceUsesTheUsableItemInHand) {
  hw::GameObject* box = BoxCentredAt("Generator", {0, 1.5f, 2}, {1, 3, 0.2f});
  box->tag = "UsedObject";
  auto* device = box->AddComponent<TestDevice>();
  InventoryItem tool;
  tool.type = InventoryObjType::Tool;
  M_Inventory::currentInvItem = &tool;
  Frames(2);
  ASSERT_EQ(PlayerRaycaster::usedObject, device);
  // The button is switched on by hand because the tool is not usable yet, and the test wants the
  // press to arrive and be turned down by the item, not by the button.
  grabUse->SetInteractable(true);
  ASSERT_TRUE(grabUse->Press());
  grabUse->Release();
  EXPECT_EQ(device->used, 0) << "an item that is not usable does nothing";
  tool.usable = true;
  ASSERT_TRUE(grabUse->Press());
  grabUse->Release();
  EXPECT_EQ(device->used, 1);
  M_Inventory::currentInvItem = nullptr;
  ASSERT_TRUE(grabUse->Press());
  grabUse->Release();
  EXPECT_EQ(device->used, 1) << "nothing in hand";
}

TEST_F(ItemTargetingTest, AWeaponInHandAimsFromItsMuzzle) {
  // The gun lies 5 m to the side, out of the view along z, so the ray does not rest on it before
  // it is taken in hand.
  EditorInventoryItem* gun = Item(InventoryObjType::Weapon, "TranquilizerGun", {5, 1.75f, 0});
  ASSERT_NE(gun->inventoryItem.weapon, nullptr) << "a weapon item gets its weapon script";
  hw::GameObject* muzzle = hw::GameObject::Create("BulletSpawner", gun->transform);
  muzzle->transform->SetLocalPosition({0, 0, 0.3f});
  // The wall is 0.2 m thick and centred at z = 10, so the face the ray meets is at z = 9.9.
  BoxCentredAt("Wall", {0, 1.7f, 10}, {4, 4, 0.2f});
  Frames(1);
  EXPECT_EQ(gun->inventoryItem.weapon->bulletSpawner, muzzle->transform);
  inventory->AddToInventory(&gun->inventoryItem, false);
  player->TakeInHandItem(&gun->inventoryItem);
  Frames(1);
  hw::Transform* cam = player->m_Camera->transform;
  // Follows the view from the camera to the plane z = 9.9: the distance left in z, divided by the
  // z part of the view direction, is the length to travel.
  glm::vec3 aim = cam->Position() + cam->Forward() * ((9.9f - cam->Position().z) / cam->Forward().z);
  // The expected value is the full vector from the muzzle to the aim point, not a unit vector, so
  // its length is the distance to what is aimed at.
  glm::vec3 expected = aim - muzzle->transform->Position();
  EXPECT_NEAR(glm::distance(PlayerRaycaster::directionToTarget.Get(), expected), 0.0f, 0.01f);
  // Nothing in front within reach: the aim point is far along the view.
  player->transform->SetEulerAngles({0, 180, 0});
  Frames(1);
  glm::vec3 far = player->m_Camera->transform->Position() + 1000.0f * player->m_Camera->transform->Forward();
  // The tolerance is wider than before because a tiny difference in the view direction is
  // multiplied by 1000 at this distance.
  EXPECT_NEAR(glm::distance(PlayerRaycaster::directionToTarget.Get(), far - muzzle->transform->Position()), 0.0f, 0.05f);
  inventory->BackItemToInventory(&gun->inventoryItem);
  Frames(1);
  // With the gun back in the inventory there is no muzzle to aim from, and the vector returns to
  // zero. An old direction must not stay behind for the next throw or shot.
  EXPECT_EQ(PlayerRaycaster::directionToTarget.Get(), glm::vec3(0.0f));
}

TEST_F(ItemTargetingTest, ADoorIsFoundOnTheLeafsParentOrOnTheLeafItself) {
  CountingDoor* door = Door(true);
  Frames(2);
  EXPECT_EQ(PlayerRaycaster::doorController, door);
  // A door fills two slots, its own and the general one for used objects, and both must hold the
  // same object.
  EXPECT_EQ(PlayerRaycaster::usedObject, door);
  EXPECT_TRUE(interact->interactable);
  EXPECT_TRUE(keyHole->ActiveSelf());
  EXPECT_FALSE(hud->center->gameObject->ActiveSelf());
  EXPECT_EQ(hud->keyholeImage->sprite, hud->keyHoleImageSprite);
  EXPECT_EQ(line->text, PopUpMassages::Find("KeyHole")->displayedText);
  // The door's own answer takes the line and keeps it while the door is looked at.
  const std::string locked = PopUpMassages::Find("Locked")->displayedText;
  hud->ShowPopUp(PopUpMassages::Find("Locked"), 2.0f);
  // Over these frames the ray goes on resting on the same door. The key-hole hint is given when
  // the target is found, not on each frame, or it would overwrite the answer here.
  Frames(3);
  EXPECT_EQ(line->text, locked);
  // Peeking: the main camera is off and the indicator shows nothing over the view.
  player->m_Camera->SetEnabled(false);
  Frames(1);
  // The indicator stays active and gets transparent pictures instead of being switched off. The
  // hold goes on through it, as the door without a key hole shows by needing it active too.
  EXPECT_TRUE(keyHole->ActiveSelf());
  EXPECT_EQ(hud->keyholeImage->sprite, hud->transperentSprite);
  EXPECT_EQ(hud->keyHoleProgressBar->sprite, hud->transperentSprite);
  player->m_Camera->SetEnabled(true);

  // A leaf that carries the script itself, with no parent.
  hw::GameObject* shed = BoxCentredAt("ShedDoor", {2, 1.5f, 0}, {0.1f, 2.2f, 1});
  shed->tag = "Door";
  auto* own = shed->AddComponent<CountingDoor>();
  Take();
  player->transform->SetEulerAngles({0, 90, 0});
  Frames(1);
  EXPECT_EQ(Take()["resetToDefault"], 1) << "one reset between two doors";
  EXPECT_EQ(PlayerRaycaster::doorController, own);
  EXPECT_EQ(PlayerRaycaster::usedObject, own);
}

TEST_F(ItemTargetingTest, AnInteractTapTogglesTheDoorButNotAfterAPeek) {
  CountingDoor* door = Door(true);
  Frames(2);
  ASSERT_TRUE(interact->Tap());
  EXPECT_EQ(door->toggles, 1);
  EXPECT_FALSE(door->byEnemy);
  // A full hold peeks; the click its release makes does not toggle the door.
  ASSERT_TRUE(interact->Press());
  // A hold of 1.6 s is past the point where the bar is full, so the peek has begun before the
  // button is let go.
  Seconds(1.6f);
  EXPECT_EQ(Take()["keyHoleActivate"], 1);
  interact->Release();
  Frames(2);
  // The count is still 1 from the first tap. By now the hold flag is down as well, so it does not
  // swallow the click of a later tap.
  EXPECT_EQ(door->toggles, 1);
  EXPECT_FALSE(hud->interactHold);
}

TEST_F(ItemTargetingTest, ADoorWithoutAKeyHoleHasNothingToHoldFor) {
  CountingDoor* door = Door(false);
  Frames(2);
  ASSERT_TRUE(keyHole->ActiveSelf());
  EXPECT_FALSE(hud->popUpShowed) << "no key-hole hint without a key hole";
  ASSERT_TRUE(interact->Press());
  // The same 1.6 s that start a peek at a door with a key hole. Here the hold flag must stay down,
  // because a set flag would keep the release from toggling the door.
  Seconds(1.6f);
  EXPECT_FALSE(hud->interactHold);
  EXPECT_EQ(Take().count("keyHoleActivate"), 0u);
  interact->Release();
  EXPECT_EQ(door->toggles, 1) << "without a hold the click is a plain toggle";
}

TEST_F(ItemTargetingTest, ADrawerSlidesOutAndBackOnTwoTaps) {
  hw::GameObject* g = BoxCentredAt("Drawer", {0, 1.7f, 1.5f}, {0.6f, 0.3f, 0.5f});
  g->tag = "Drawer";
  auto* drawer = g->AddComponent<DrawerController>();
  // The target is a local position. From z = 1.5 to 1.1 at a speed of 1 the slide takes 0.4 s, so
  // it is half way, at 1.3, after 0.2 s and over after 0.5 s.
  drawer->targetPosition = {0, 1.7f, 1.1f};  // 0.4 m out towards the player
  drawer->speed = 1.0f;
  Frames(2);
  EXPECT_EQ(PlayerRaycaster::drawerController, drawer);
  EXPECT_EQ(PlayerRaycaster::usedObject, drawer);
  EXPECT_TRUE(interact->interactable);
  EXPECT_EQ(hud->center->color, glm::vec4(0, 1, 0, hud->center->color.a));
  EXPECT_EQ(Take().count("interactWithUsedObj"), 0u);

  ASSERT_TRUE(interact->Tap());
  EXPECT_TRUE(drawer->InProcess());
  // If this tap were taken, the drawer would turn back and miss both the half-way mark and the
  // open position checked below.
  ASSERT_TRUE(interact->Tap());  // ignored while it slides
  Seconds(0.2f);
  EXPECT_NEAR(g->transform->LocalPosition().z, 1.3f, 0.03f);
  Seconds(0.3f);
  EXPECT_FALSE(drawer->InProcess());
  EXPECT_TRUE(drawer->Opened());
  // Compared exactly, without a tolerance: the last step has to set the position to the target,
  // since adding up frame steps would end slightly off.
  EXPECT_EQ(g->transform->LocalPosition(), drawer->targetPosition) << "it stops on its mark";
  EXPECT_EQ(Take().count("interactWithUsedObj"), 0u) << "a drawer is worked through its own slot";

  ASSERT_TRUE(interact->Tap());
  Seconds(0.5f);
  EXPECT_FALSE(drawer->Opened());
  // The way back ends exactly on the place where the drawer stood at the start, so repeated use
  // does not let it drift.
  EXPECT_EQ(g->transform->LocalPosition(), glm::vec3(0, 1.7f, 1.5f));

  // A locked drawer stays shut and says so.
  drawer->LockUnlock();
  ASSERT_TRUE(interact->Tap());
  EXPECT_FALSE(drawer->InProcess());
  EXPECT_EQ(line->text, PopUpMassages::Find("Locked")->displayedText);
}

}  // namespace
}  // namespace hwtest

namespace hwtest {
namespace {

// A wire's "HideEvent" only says what to do about it: the door looked at before stays the
// target, with its slots, and nothing is reset until the ray leaves for something else.
TEST_F(ItemTargetingTest, AHideEventShowsItsHintAndKeepsTheTarget) {
  CountingDoor* door = Door(false);
  hw::GameObject* wire = BoxCentredAt("Wire", {2, 1.75f, 0}, {0.1f, 0.3f, 0.6f});
  wire->tag = "HideEvent";
  Frames(2);
  ASSERT_EQ(PlayerRaycaster::doorController, door);
  hw::GameObject* leaf = PlayerRaycaster::objOnTarget;
  // Clears the line first, so that the pop-up found afterwards was put there by the wire.
  hud->HidePopUpFast();
  Take();
  player->transform->SetEulerAngles({0, 90, 0});
  Frames(2);
  EXPECT_EQ(Take().count("resetToDefault"), 0u);
  EXPECT_EQ(PlayerRaycaster::doorController, door);
  // The ray now rests on the wire, yet the target is still the leaf of the door. An interact press
  // at this point would therefore go to the door.
  EXPECT_EQ(PlayerRaycaster::objOnTarget, leaf);
  EXPECT_TRUE(interact->interactable);
  EXPECT_TRUE(hud->popUpShowed);
  EXPECT_EQ(line->text, PopUpMassages::Find("CutAWire")->displayedText);
  player->transform->SetEulerAngles({0, 180, 0});
  Frames(1);
  // The reset held back while looking at the wire comes now, once, when the ray leaves for empty
  // space, and it empties the door's slot.
  EXPECT_EQ(Take()["resetToDefault"], 1);
  EXPECT_EQ(PlayerRaycaster::doorController, nullptr);
}


// ---- the seam: presses go to the targeted device ----------------------------------------------

// A device the game knows nothing of: this one class is all it takes, with no edit anywhere
// else. It counts every press the HUD hands it. A timed use of the grab/use button shows on
// the key-hole bar, as the devices' uses do.
class Lever : public hw::Component, public Interactable {
 public:
  void UsedProcessFromInteract() override { ++heard["click"]; }
  void InteractStart() override { ++heard["start"]; }
  void InteractStop() override { ++heard["stop"]; }
  void UseGrabClick() override { ++heard["useClick"]; }
  void UseGrabDown() override {
    ++heard["useDown"];
    if (auto* hud = M_UIElementsController::Instance.Get(); hud && hud->keyHoleProgressBar)
      hud->keyHoleProgressBar->SetFillAmount(0.5f);
  }
  void UseGrabUp() override {
    ++heard["useUp"];
    if (auto* hud = M_UIElementsController::Instance.Get(); hud && hud->keyHoleProgressBar)
      hud->keyHoleProgressBar->SetFillAmount(0.0f);
  }
  std::map<std::string, int> heard;
};

class SeamTest : public ItemTargetingTest {
 protected:
  // Tagged as any usable object is; the targeting finds the device on it.
  Lever* MakeLever(const char* name, glm::vec3 at) {
    hw::GameObject* g = BoxCentredAt(name, at, {0.4f, 0.4f, 0.4f});
    g->tag = "UsedObject";
    return g->AddComponent<Lever>();
  }
  void Face(float yaw) {
    // Turns the player on the spot and runs two frames, so the slots already describe the new
    // target when the call returns.
    player->transform->SetEulerAngles({0, yaw, 0});
    Frames(2);
  }
  // Everybody listening to the HUD's static events.
  static size_t HudListeners() {
    using H = M_UIElementsController;
    // The total includes the fixture's own counters and whatever else is subscribed, so it has no
    // meaning by itself. It is there to be compared before and after something is added.
    size_t n = 0;
    for (hw::Event<>* e : {&H::keyHoleActivate, &H::keyHoleDeActivate, &H::useGrabButtonClick, &H::useGrabButtonDown,
                           &H::useGrabButtonUp, &H::throwButtonClick, &H::throwButtonDown, &H::throwButtonUp,
                           &H::interactWithLadder, &H::interactWithUsedObj, &H::interactWithUsedObjStart,
                           &H::interactWithUsedObjStop, &PlayerRaycaster::resetToDefault})
      n += e->Count();
    return n;
  }
};

TEST_F(SeamTest, ANewDeviceHearsThePressesOnlyWhileItIsTheTarget) {
  Lever* front = MakeLever("FrontLever", {0, 1.75f, 1.5f});
  Lever* right = MakeLever("RightLever", {1.5f, 1.75f, 0});
  struct Press {
    const char* name;
    hw::Button* button;
    std::map<std::string, int> heard;  // by the targeted device
  };
  const Press presses[] = {
      {"interact tap", interact, {{"start", 1}, {"stop", 1}, {"click", 1}}},
      {"grab/use tap", grabUse, {{"useDown", 1}, {"useClick", 1}, {"useUp", 1}}},
  };
  struct Look {
    float yaw;
    Lever* target;  // none: the ray rests on nothing
  };
  for (const Look look : {Look{0, front}, Look{90, right}, Look{180, nullptr}}) {
    SCOPED_TRACE(look.yaw);
    Face(look.yaw);
    // Both the old and the new look are covered: at 180 degrees the slot must hold no device, so a
    // lever seen earlier cannot go on receiving presses.
    ASSERT_EQ(PlayerRaycaster::interactTarget.Get().device, look.target);
    for (const Press& p : presses) {
      SCOPED_TRACE(p.name);
      front->heard.clear();
      right->heard.clear();
      p.button->SetInteractable(true);  // whether the targeting offers it is not the point here
      ASSERT_TRUE(p.button->Tap());
      const std::map<std::string, int> none;
      // Both levers are compared with a full map in each round: the target must hear exactly the
      // listed calls, and the other one nothing at all.
      for (Lever* lever : {front, right}) EXPECT_EQ(lever->heard, lever == look.target ? p.heard : none);
    }
  }
  // A disabled device hears nothing, as a subscriber that left would.
  Face(0);
  front->heard.clear();
  front->SetEnabled(false);
  interact->SetInteractable(true);
  ASSERT_TRUE(interact->Tap());
  EXPECT_TRUE(front->heard.empty());
}

// A release goes where its press went, even if the player looked away in between.
TEST_F(SeamTest, AReleaseGoesToTheDeviceThePressWentTo) {
  Lever* front = MakeLever("FrontLever", {0, 1.75f, 1.5f});
  Lever* right = MakeLever("RightLever", {1.5f, 1.75f, 0});
  struct Case {
    const char* name;
    hw::Button* button;
    const char* release;
  };
  const Case cases[] = {{"interact", interact, "stop"}, {"grab/use", grabUse, "useUp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Face(0);
    front->heard.clear();
    right->heard.clear();
    c.button->SetInteractable(true);
    ASSERT_TRUE(c.button->Press());
    // The player turns while the button is still down, so by the time of the release the current
    // target is a different device from the one that was pressed.
    Face(90);
    ASSERT_EQ(PlayerRaycaster::interactTarget.Get().device, right);
    c.button->Release(hw::Button::kCodePointer, false);  // let go off the button: no click
    EXPECT_EQ(front->heard[c.release], 1);
    // The second lever became the target during the press but took no part in it. A stop without a
    // start could end something it never began.
    EXPECT_TRUE(right->heard.empty());
  }
  // A device that goes before the release is forgotten, not called.
  Face(0);
  grabUse->SetInteractable(true);
  ASSERT_TRUE(grabUse->Press());
  hw::GameObject::Destroy(front->gameObject);
  // Gives the destruction a frame to take effect while the button is still held. The release then
  // has to notice that the remembered device is gone.
  Frames(1);
  grabUse->Release(hw::Button::kCodePointer, false);
  EXPECT_EQ(PlayerRaycaster::interactTarget.Get().device, nullptr);
}

// Many doors, and no door listens to the HUD: the interact tap reaches only the one looked at.
TEST_F(SeamTest, OnlyTheTargetedDoorOfManyActsAndNoneListensToTheHud) {
  // Taken before any door exists, so the comparison below shows what the doors themselves have
  // added.
  const size_t listeners = HudListeners();
  const float yaws[] = {0, 90, 180, 270};
  std::vector<CountingDoor*> doors;
  for (float yaw : yaws) {
    // Turns the forward direction by the yaw, so 0 gives +z and 90 gives +x. The four doors stand
    // 2 m from the player, each in the direction that the same yaw makes him face.
    const glm::vec3 dir = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) * glm::vec3(0, 0, 1);
    doors.push_back(Door(true, glm::vec3(0, 1.5f, 0) + 2.0f * dir));
    // Turning the hinge turns the leaf with it, so its broad side faces the player in all four
    // directions.
    doors.back()->transform->SetEulerAngles({0, yaw, 0});
  }
  Frames(1);
  EXPECT_EQ(HudListeners(), listeners) << "a door subscribes to nothing of the HUD's";
  for (size_t i = 0; i < doors.size(); ++i) {
    SCOPED_TRACE(yaws[i]);
    Face(yaws[i]);
    ASSERT_EQ(PlayerRaycaster::doorController, doors[i]);
    ASSERT_TRUE(interact->Tap());
    // After the tap on door i, doors 0 to i have one toggle and the rest have none. With i = 1 the
    // counts are 1, 1, 0, 0, so a tap that also reached an earlier door would show as a 2.
    for (size_t j = 0; j < doors.size(); ++j) EXPECT_EQ(doors[j]->toggles, j <= i ? 1 : 0) << j;
  }
}

}  // namespace
}  // namespace hwtest
