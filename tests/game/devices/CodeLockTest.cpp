// The keypad on a code-locked door, and the shelter's panel that slides once the alarm is on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DoorFixture.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "game/devices/AlarmButtonController.h"
#include "game/devices/CodeLockUI.h"
#include "game/devices/CodePanelController.h"

namespace hwtest {
namespace {

// Checks a door keypad, and a sliding panel opened through the same keypad, on a small hand-built
// scene. A test taps keys by name or injects keyboard input, lets time pass, then reads the
// display text, the typed code, the door's lock and a count of the enter event. Enter acts on the
// door held in PlayerRaycaster::doorController, so that static must point at the intended door
// before a code is entered. The shelter tests build on the keypad fixture, swap that target for
// the panel and follow the slide that a right code starts.
class Keypad : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    // The keypad first, so it is the one keypad; the fixture's bare panel then gives way.
    hw::GameObject* panel = hw::GameObject::Create("Keypad");
    // Held inactive until the display, the keys and CodeLockUI are all in place, so the activation
    // below meets a complete panel.
    panel->SetActive(false);
    display = hw::GameObject::Create("CodeText", hw::GameObject::Create("Screen", panel->transform)->transform)
                  ->AddComponent<hw::Text>();
    for (const char* n : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Clear", "Enter", "Close", "Logo"})
      keys.push_back(hw::GameObject::Create(n, panel->transform)->AddComponent<hw::Button>());
    // The slot button stands outside the panel and outside keys, so Tap cannot reach it. It is
    // there to show whether the keypad holds the slot keys off.
    slot = hw::GameObject::Create("Slot1")->AddComponent<hw::Button>();
    slot->keyAction = "Slot1";
    keypad = panel->AddComponent<CodeLockUI>();
    panel->SetActive(true);
    Services();
    // Each pop-up gets a text of its own, so the display tells which of the two the keypad chose.
    for (const char* n : {"Error", "Open"}) {
      PopUp p(n);
      for (DisplayedText& t : p.displayedTexts) t.text = std::string("text of ") + n;
      p.displayedText = std::string("text of ") + n;
      popUps->popUps.push_back(std::move(p));
    }
    // The event is static and the handler captures this fixture, so TearDown must unsubscribe with
    // the same owner or the handler would outlive the object it counts into.
    CodeLockUI::EnterCodeBtnClick.Subscribe(hw::EventKey{this, {}}, [this] { ++entered; });
    door = Door([](DoorController& d) {
      d.locked = true;
      d.isCodeLock = true;
      d.code = {0, 0, 0, 0};
    });
    Step();
    // Set after the first Step, so the tests can rely on 4071 whatever the door did with its four
    // zeros while starting.
    door->code = {4, 0, 7, 1};
    PlayerRaycaster::doorController = door;
    Open();
  }
  void TearDown() override {
    CodeLockUI::EnterCodeBtnClick.UnsubscribeAll(this);
    hw::Input::Reset();
    DoorTest::TearDown();
  }
  void Open() {
    keypad->gameObject->SetActive(true);
    keypad->Enable();
  }
  // Presses and releases the key with that name. The fatal checks leave only this helper, not the
  // calling test, which runs on with the failure recorded.
  void Tap(const char* name) {
    for (hw::Button* b : keys)
      if (b->gameObject->name == name) {
        ASSERT_TRUE(b->Press());
        b->Release(hw::Button::kCodePointer, true);
        return;
      }
    FAIL() << "no key " << name;
  }
  void Type(const std::string& digits) {
    for (char c : digits) Tap(std::string(1, c).c_str());
  }
  std::string Shown() const { return display->text; }

  CodeLockUI* keypad = nullptr;
  hw::Text* display = nullptr;
  std::vector<hw::Button*> keys;
  hw::Button* slot = nullptr;
  DoorController* door = nullptr;
  // Counts enter events, not successes: a wrong code of full length raises it too, a short one
  // does not.
  int entered = 0;
};

TEST_F(Keypad, DashesGiveWayFromTheLeftAndKeysStopAtTheCodesLength) {
  EXPECT_EQ(hw::GameObject::FindObjectsOfType<CodeLockUI>().size(), 1u) << "a second keypad removes itself";
  EXPECT_EQ(Shown(), "----");
  struct Case {
    const char* typed;
    const char* shown;
  };
  // The cases build on one another without clearing, so their order matters. The 9 comes when all
  // four places are taken and changes nothing.
  for (Case c : {Case{"4", "4---"}, Case{"0", "40--"}, Case{"7", "407-"}, Case{"1", "4071"}, Case{"9", "4071"}}) {
    SCOPED_TRACE(c.typed);
    Type(c.typed);
    EXPECT_EQ(Shown(), c.shown);
  }
  EXPECT_EQ(keypad->code, (std::vector<int>{4, 0, 7, 1}));
  Tap("Clear");
  EXPECT_EQ(Shown(), "----");
  EXPECT_TRUE(keypad->code.empty());
  // A button whose name is no digit types nothing.
  Tap("Logo");
  EXPECT_EQ(Shown(), "----");
}

TEST_F(Keypad, AShortEntryShowsTheErrorWithoutTheEventAndClearsASecondLater) {
  Type("407");
  Tap("Enter");
  EXPECT_EQ(Shown(), "text of Error");
  EXPECT_EQ(entered, 0);
  EXPECT_TRUE(keypad->Blocked());
  Type("1");  // ignored while the error shows
  Tap("Clear");
  EXPECT_EQ(Shown(), "text of Error");
  // 0.95 s is still inside the pause and 1.05 s in total is past it, which pins its length to
  // about one second.
  Seconds(0.95f);
  EXPECT_EQ(Shown(), "text of Error");
  Seconds(0.1f);
  EXPECT_EQ(Shown(), "----");
  EXPECT_FALSE(keypad->Blocked());
  EXPECT_TRUE(door->locked);
}

TEST_F(Keypad, AWrongCodeRaisesTheEventAndKeepsTheDoorLocked) {
  // Full length and wrong only in the last digit, so unlike a short entry it is really compared
  // with the door's code.
  Type("4070");
  Tap("Enter");
  EXPECT_EQ(Shown(), "text of Error");
  EXPECT_EQ(entered, 1);
  EXPECT_TRUE(door->locked);
  Seconds(1.05f);
  EXPECT_EQ(Shown(), "----");
  EXPECT_TRUE(keypad->gameObject->ActiveSelf());
}

TEST_F(Keypad, TheRightCodeUnlocksWithoutStoringAndClosesASecondLater) {
  // The default of -1 lets the comparison below hold for a key that was never stored: both reads
  // then give -1.
  const int stored = hw::Settings::GetInt(door->ID, -1);
  Type("4071");
  Tap("Enter");
  EXPECT_EQ(Shown(), "text of Open");
  EXPECT_EQ(entered, 1);
  EXPECT_FALSE(door->locked);
  EXPECT_EQ(hw::Settings::GetInt(door->ID, -1), stored) << "the store keeps the door's lock as it was";
  Tap("Clear");  // blocked until it closes
  EXPECT_EQ(Shown(), "text of Open");
  Seconds(0.9f);
  EXPECT_TRUE(keypad->gameObject->ActiveSelf());
  Seconds(0.2f);
  EXPECT_FALSE(keypad->gameObject->ActiveSelf());
  EXPECT_FALSE(keypad->Blocked());
}

TEST_F(Keypad, CloseEndsTheErrorPauseAtOnce) {
  Type("1111");
  Tap("Enter");
  ASSERT_TRUE(keypad->Blocked());
  Tap("Close");
  EXPECT_FALSE(keypad->gameObject->ActiveSelf());
  EXPECT_FALSE(keypad->Blocked());
  EXPECT_EQ(Shown(), "----");
  Open();
  Seconds(1.2f);  // the stopped pause does not clear or block the next entry
  Type("40");
  EXPECT_EQ(Shown(), "40--");
}

TEST_F(Keypad, WithNoDoorTargetedEnterDoesNothingAndTheEntryStaysShort) {
  Type("12");
  PlayerRaycaster::doorController = nullptr;
  Tap("Enter");
  EXPECT_EQ(entered, 0);
  EXPECT_FALSE(keypad->Blocked());
  // With no door there is no code length to stop at, but the entry still ends at 12 digits: the
  // two already typed and the first ten of these forty.
  for (int i = 0; i < 40; ++i) Type("3");
  EXPECT_EQ(keypad->code.size(), 12u);
  EXPECT_EQ(Shown(), "123333333333");
}

// The desktop: digits, Backspace and Enter type while the panel is open, the cursor is free,
// and the inventory's slot keys are held off until it closes.
TEST_F(Keypad, TheKeyboardTypesWhileOpenAndTheSlotKeysWaitForTheClose) {
  EXPECT_FALSE(hw::Input::CursorCaptured());
  EXPECT_FALSE(slot->interactable);
  // The press and the release each get a Step in which to be seen, and BeginFrame then starts a
  // new input frame, so one call types one digit.
  auto key = [this](SDL_Scancode k) {
    hw::Input::InjectKey(k, true);
    Step();
    hw::Input::BeginFrame();
    hw::Input::InjectKey(k, false);
    Step();
    hw::Input::BeginFrame();
  };
  key(SDL_SCANCODE_4);
  key(SDL_SCANCODE_KP_0);
  EXPECT_EQ(Shown(), "40--");
  // Backspace empties the whole entry as Clear does: 40-- becomes ----, not 4---.
  key(SDL_SCANCODE_BACKSPACE);
  EXPECT_EQ(Shown(), "----");
  for (SDL_Scancode k : {SDL_SCANCODE_4, SDL_SCANCODE_0, SDL_SCANCODE_7, SDL_SCANCODE_KP_1}) key(k);
  key(SDL_SCANCODE_RETURN);
  EXPECT_FALSE(door->locked);
  Seconds(1.1f);
  ASSERT_FALSE(keypad->gameObject->ActiveSelf());
  EXPECT_TRUE(slot->interactable);
  // Closed, the keys no longer type.
  Open();
  // Switched off directly instead of through Close, so the check covers a panel that merely became
  // inactive.
  keypad->gameObject->SetActive(false);
  key(SDL_SCANCODE_5);
  EXPECT_TRUE(keypad->code.empty());
}

// ---- the shelter ---------------------------------------------------------------------------

class Shelter : public Keypad {
 protected:
  void SetUp() override {
    Keypad::SetUp();
    // The base fixture leaves the keypad open. It is closed here so that a test can tell whether a
    // tap on the panel opened it.
    keypad->Close();
    for (const char* n : {"CallForHelpHint"}) {
      PopUp p(n);
      for (DisplayedText& t : p.displayedTexts) t.text = n;
      p.displayedText = n;
      popUps->popUps.push_back(std::move(p));
    }
    // The panel is never handed this object, yet doorTransform is expected to point at it, so the
    // name must keep this exact spelling.
    storage = hw::GameObject::Create("HidenStorage");
    storage->transform->SetLocalPosition({5, 1, 2});
    lamp = hw::GameObject::Create("Lamp");
    hw::GameObject* g = hw::GameObject::Create("CodePlate");
    g->SetActive(false);
    shelter = g->AddComponent<CodePanelController>();
    shelter->uID = "5703f335-1fd0-4ba3-9690-40a8cc98a603";
    shelter->locked = true;
    shelter->isCodeLock = true;
    shelter->code = {0, 0, 0, 0};
    // The two positions lie one unit apart, so at speed 1.0 the slide fits into the 1.1 s the
    // tests wait.
    shelter->startPosition = {5, 1, 2};
    shelter->targetPosition = {5, 1, 1};
    shelter->speed = 1.0f;
    shelter->animObj = lamp;
    g->SetActive(true);
    Step();
    PlayerRaycaster::doorController = shelter;
  }
  CodePanelController* shelter = nullptr;
  hw::GameObject* storage = nullptr;
  hw::GameObject* lamp = nullptr;
};

// The alarm flag is static, and this test counts on it being off at the start. Three taps show
// that the answer stays the same when repeated.
TEST_F(Shelter, BeforeTheAlarmATapOnlyAsksForHelp) {
  EXPECT_EQ(shelter->doorTransform, storage->transform);
  EXPECT_FALSE(lamp->ActiveSelf());
  EXPECT_EQ(shelter->code.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    shelter->OpenCloseDoor(false);
    EXPECT_FALSE(keypad->gameObject->ActiveSelf());
    EXPECT_EQ(line->text, "CallForHelpHint");
  }
  EXPECT_TRUE(shelter->closed);
}

TEST_F(Shelter, TheRightCodeSlidesItOpenLoudlyAndOnlyTheShelterEntryMovesIt) {
  AlarmButtonController::alarmEnabled = true;
  shelter->OpenCloseDoor(false);
  ASSERT_TRUE(keypad->gameObject->ActiveSelf());
  // A right code typed at another door: the shelter hears the event but stays put.
  shelter->locked = false;
  PlayerRaycaster::doorController = door;
  Type("4071");
  Tap("Enter");
  EXPECT_FALSE(shelter->worked);
  Seconds(1.1f);
  shelter->locked = true;
  PlayerRaycaster::doorController = shelter;
  shelter->OpenCloseDoor(false);
  // The code is read back from the panel because the zeros given in SetUp need not be what it
  // holds after its first frame. Each digit must be 0 to 9 to name a key.
  std::string right;
  for (int d : shelter->code) right += char('0' + d);
  Type(right);
  Tap("Enter");
  EXPECT_FALSE(shelter->locked);
  EXPECT_TRUE(shelter->worked);
  EXPECT_TRUE(lamp->ActiveSelf());
  Step();
  EXPECT_FLOAT_EQ(noise->noiseLevel, 1.0f);
  EXPECT_TRUE(shelter->OffersHold() == false);
  Seconds(1.1f);
  EXPECT_FALSE(shelter->closed);
  EXPECT_FALSE(shelter->worked);
  EXPECT_FALSE(lamp->ActiveSelf());
  // Compared exactly, so the slide has to end on the target itself and not merely close to it.
  EXPECT_EQ(storage->transform->LocalPosition(), glm::vec3(5, 1, 1));
  // A tap on the open panel slides it shut again.
  shelter->OpenCloseDoor(false);
  // The lock is still open from the code above, so the way back needs no typing.
  Seconds(1.1f);
  EXPECT_TRUE(shelter->closed);
  EXPECT_EQ(storage->transform->LocalPosition(), glm::vec3(5, 1, 2));
}

}  // namespace
}  // namespace hwtest
