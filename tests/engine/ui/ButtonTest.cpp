// Buttons: press, release and click from fingers, keys and code; refusal; several fingers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "UITestUtil.h"
#include "engine/input/Input.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/JoystickView.h"
#include "engine/ui/Sprite.h"

namespace {

using hw::test::UIFixture;

// Records what a button raised, in order.
struct Recorder {
  // One string takes the words of every watched button, so a comparison checks the order between
  // buttons as well as within one.
  std::string log;
  // The handlers keep a copy of the tag but point back at this recorder, so it must stay at the
  // same address while the button can still raise events. The trailing space separates the words:
  // a click on "A" reads "Adown Aup Aclick ".
  void Watch(hw::Button* b, const std::string& tag) {
    b->onPointerDown.Subscribe({}, [this, tag] { log += tag + "down "; });
    b->onPointerUp.Subscribe({}, [this, tag] { log += tag + "up "; });
    b->onClick.Subscribe({}, [this, tag] { log += tag + "click "; });
  }
};

// Fixture with two buttons far enough apart that a point on one is off the other. Tests drive them
// through the pointer helpers, through actions or directly, then compare the shared log with the
// exact expected sequence.
class Buttons : public UIFixture {
 protected:
  // The base set-up comes first because the buttons are made with its helpers. On a 1280 by 720
  // screen the anchors put A's centre at (320, 360) and B's at (960, 360), and tests below rely on
  // those points.
  void SetUp() override {
    UIFixture::SetUp();
    a = MakeButton("A", {0.25f, 0.5f}, {100, 100}, {0, 0});
    b = MakeButton("B", {0.75f, 0.5f}, {100, 100}, {0, 0});
    rec.Watch(a, "A");
    rec.Watch(b, "B");
  }
  hw::Button* a = nullptr;
  hw::Button* b = nullptr;
  Recorder rec;
};

TEST_F(Buttons, PressAndReleaseOverItClick) {
  glm::vec2 p = CenterOf(a);
  EXPECT_TRUE(Down(0, p));
  EXPECT_TRUE(a->IsPressed());
  EXPECT_EQ(rec.log, "Adown ");
  // A is 100 wide, so its edge is 50 from the centre and a slide of 10 stays on it. The click
  // therefore survives a small movement of the finger.
  EXPECT_TRUE(Move(0, p + glm::vec2(10, 0)));
  EXPECT_TRUE(Up(0, p + glm::vec2(10, 0)));
  EXPECT_FALSE(a->IsPressed());
  EXPECT_EQ(rec.log, "Adown Aup Aclick ") << "the release comes before the click";
}

TEST_F(Buttons, ReleasedElsewhereOrCancelledGivesNoClick) {
  // The first two cases end off A: midway between the buttons, then at B's centre. The third ends
  // on A's own centre, so its phase alone must prevent the click.
  struct Case {
    const char* what;
    glm::vec2 releaseAt;
    hw::TouchPhase phase;
  } cases[] = {
      {"slid off", {640, 360}, hw::TouchPhase::Ended},
      {"onto the other button", {960, 360}, hw::TouchPhase::Ended},
      {"cancelled", {320, 360}, hw::TouchPhase::Cancelled},
  };
  for (const Case& k : cases) {
    rec.log.clear();
    Down(7, CenterOf(a));
    // The event is built by hand because the phase differs from case to case.
    ui->HandlePointer({7, k.phase, k.releaseAt});
    // No "B" word may appear either: a finger that pressed A raises nothing on B when it is lifted
    // there.
    EXPECT_EQ(rec.log, "Adown Aup ") << k.what;
  }
}

TEST_F(Buttons, NotInteractableRefusesEveryInputAndGreys) {
  a->SetInteractable(false);
  glm::vec2 p = CenterOf(a);
  // The return value tells whether the UI takes the pointer, not whether the button accepted the
  // press. A refused press still counts as taken.
  EXPECT_TRUE(Down(0, p)) << "the pointer is still over the HUD";
  Up(0, p);
  EXPECT_FALSE(a->Press());
  // Binding the action here shows that the refusal comes from the button's state and not from an
  // unbound key.
  a->keyAction = "Interact";
  EXPECT_FALSE(ui->HandleAction("Interact", true));
  ui->HandleAction("Interact", false);
  EXPECT_FALSE(a->Tap());
  EXPECT_EQ(rec.log, "");

  // A frame has to run before the tint is read, after this and each later change of state.
  world->Step(1.0 / 60);
  auto* img = a->GetComponent<hw::Image>();
  // The tint multiplies the image's own colour, so the check compares products and holds whatever
  // colour the helper gave the image.
  EXPECT_EQ(img->DrawColor(), img->color * a->disabledColor);
  a->SetInteractable(true);
  world->Step(1.0 / 60);
  EXPECT_EQ(img->DrawColor(), img->color * a->normalColor);
  Down(0, p);
  world->Step(1.0 / 60);
  EXPECT_EQ(img->DrawColor(), img->color * a->pressedColor);
  Up(0, p);
  // The log was not cleared, so this also shows that the refused attempts above left nothing
  // behind.
  EXPECT_EQ(rec.log, "Adown Aup Aclick ");
}

TEST_F(Buttons, APressAlwaysGetsItsRelease) {
  // Switched off while held: the release still comes, the click does not.
  glm::vec2 p = CenterOf(a);
  Down(0, p);
  a->SetInteractable(false);
  Up(0, p);
  EXPECT_EQ(rec.log, "Adown Aup ");
  EXPECT_FALSE(a->IsPressed());

  // Hidden while held: the release comes when it hides; the finger's later release is nothing.
  rec.log.clear();
  // Made interactable again, or the next press would be refused and the hiding case would test
  // nothing.
  a->SetInteractable(true);
  Down(0, p);
  a->gameObject->SetActive(false);
  EXPECT_EQ(rec.log, "Adown Aup ");
  Up(0, p);
  EXPECT_EQ(rec.log, "Adown Aup ");

  // Destroyed while held: the release comes as it goes, the finger is no longer the UI's,
  // and the finger's later release reaches nothing.
  rec.log.clear();
  a->gameObject->SetActive(true);
  Down(0, p);
  // Checked before the destruction, so that the null result afterwards means the hold was dropped
  // and not that it was missing from the start.
  ASSERT_EQ(ui->Held(0), a);
  // Destroy is followed by a whole frame because the object is expected to be gone by the frame's
  // end.
  hw::GameObject::Destroy(a->gameObject);
  world->Step(1.0 / 60);
  ASSERT_EQ(hw::GameObject::Find("A"), nullptr) << "gone by the end of the frame";
  EXPECT_EQ(rec.log, "Adown Aup ");
  EXPECT_EQ(ui->Held(0), nullptr);
  // From here on the pointer is compared as an address and must not be dereferenced, since its
  // object is gone.
  EXPECT_EQ(std::count(hw::Button::All().begin(), hw::Button::All().end(), a), 0);
  EXPECT_FALSE(Up(0, p)) << "the finger holds nothing now";
  EXPECT_EQ(rec.log, "Adown Aup ");
  // The same finger presses the other button as usual.
  Down(0, CenterOf(b));
  Up(0, CenterOf(b));
  // A's two words are left from the destroyed press. B's full set after them shows that finger 0
  // is free to press again.
  EXPECT_EQ(rec.log, "Adown Aup Bdown Bup Bclick ");
}

// Holds are kept by finger: each button remembers the id that pressed it, and lifting one id must
// not disturb the other.
TEST_F(Buttons, TwoFingersHoldTwoButtonsAtOnce) {
  Down(1, CenterOf(a));
  Down(2, CenterOf(b));
  EXPECT_TRUE(a->IsPressed());
  EXPECT_TRUE(b->IsPressed());
  EXPECT_EQ(a->HeldBy(), 1);
  EXPECT_EQ(b->HeldBy(), 2);
  Up(1, CenterOf(a));
  EXPECT_FALSE(a->IsPressed());
  EXPECT_TRUE(b->IsPressed()) << "lifting one finger leaves the other button held";
  Up(2, CenterOf(b));
  // A's release and click come together before B's, following the order in which the fingers lift
  // and not the order of the buttons.
  EXPECT_EQ(rec.log, "Adown Bdown Aup Aclick Bup Bclick ");
}

TEST_F(Buttons, ASecondFingerOnAHeldButtonIsIgnored) {
  Down(1, CenterOf(a));
  EXPECT_TRUE(Down(2, CenterOf(a))) << "taken, so it does not turn the view";
  // The second finger lifts right on the button, yet raises neither a release nor a click, because
  // it is not the one holding it.
  Up(2, CenterOf(a));
  EXPECT_TRUE(a->IsPressed()) << "still held by the first finger";
  Up(1, CenterOf(a));
  EXPECT_EQ(rec.log, "Adown Aup Aclick ");
}

// Runs the same press through a key action, a finger and Tap, and requires identical logs from all
// three.
TEST_F(Buttons, KeysFingersAndCodeReachTheSameEvents) {
  a->keyAction = "Jump";
  EXPECT_TRUE(ui->HandleAction("Jump", true));
  EXPECT_TRUE(a->IsPressed());
  EXPECT_FALSE(ui->HandleAction("Crouch", true)) << "no button bound to it";
  EXPECT_TRUE(ui->HandleAction("Jump", false));
  // Copied before the log is cleared, so the three sequences can be compared at the end.
  std::string byKey = rec.log;
  rec.log.clear();
  Down(3, CenterOf(a));
  Up(3, CenterOf(a));
  std::string byFinger = rec.log;
  rec.log.clear();
  EXPECT_TRUE(a->Tap());
  EXPECT_EQ(byKey, "Adown Aup Aclick ");
  EXPECT_EQ(byFinger, byKey);
  EXPECT_EQ(rec.log, byKey);

  // A finger holding it makes the key wait its turn; the finger's release still works.
  rec.log.clear();
  Down(4, CenterOf(a));
  EXPECT_FALSE(ui->HandleAction("Jump", true));
  // The key never got the hold, so its release must leave the finger's press alone. Otherwise
  // lifting the key would raise a click under a finger that is still down.
  ui->HandleAction("Jump", false);
  EXPECT_TRUE(a->IsPressed());
  Up(4, CenterOf(a));
  EXPECT_EQ(rec.log, "Adown Aup Aclick ");
}

// ---- calls bound in a scene file ----------------------------------------------------------

class UITestReceiver : public hw::Component {
 public:
  // Filled by the bound methods, so the log shows which names the scene file reached and in what
  // order.
  std::string log;
  void Down() { log += "down "; }
  void Up() { log += "up "; }
  void Clicked() { log += "click "; }
};

// Registers the methods under the names that scene text uses. A method left out here cannot be
// bound by a scene file, however public it is in C++.
HW_COMPONENT(UITestReceiver) {
  t.Method("Down", &UITestReceiver::Down).Method("Up", &UITestReceiver::Up).Method("Clicked", &UITestReceiver::Clicked);
}

TEST_F(Buttons, SceneFilesBindEventsToMethodsByName) {
  // Each call names a target object, its component type and a method. "Receiver" stands after the
  // HUD that refers to it, so the loader has to accept references to objects further down the
  // text.
  const char* text = R"(
object "HUD" {
  component Canvas {
    referenceResolution 1280 720
  }
  component RectTransform { }
  object "Jump_Button" {
    component RectTransform {
      anchorMin 1 0
      anchorMax 1 0
      pivot 1 0
      sizeDelta 120 120
      anchoredPosition -20 20
    }
    component Image {
      sprite "icons/hud/Jump.png"
      color #40a0ffcc
    }
    component Button {
      keyAction "Jump"
      onPointerDownCalls [@"Receiver":UITestReceiver Down]
      onPointerUpCalls [@"Receiver":UITestReceiver Up]
      onClickCalls [@"Receiver":UITestReceiver Clicked]
    }
  }
}
object "Receiver" {
  component UITestReceiver { }
}
)";
  std::string err;
  ASSERT_NE(hw::SceneManager::LoadFromText(text, "HudScene", "hud.scene", &err), nullptr) << err;
  auto* recv = hw::GameObject::Find("Receiver")->GetComponent<UITestReceiver>();
  auto* jump = hw::GameObject::Find("Jump_Button")->GetComponent<hw::Button>();
  ASSERT_TRUE(recv && jump);
  world->Step(1.0 / 60);
  glm::vec4 r = jump->GetComponent<hw::RectTransform>()->ScreenRect();
  // Anchor and pivot both sit at the bottom-right corner, and the position moves the button 20 in
  // from each edge. Its left edge is at 1280 - 20 - 120 = 1140 and its top at 720 - 20 - 120 =
  // 580, since screen y runs downwards.
  EXPECT_NEAR(r.x, 1280 - 20 - 120, 0.01f);
  EXPECT_NEAR(r.y, 720 - 20 - 120, 0.01f);
  // Half of the 120 size is 60, so this is the button's centre.
  Down(0, {r.x + 60, r.y + 60});
  Up(0, {r.x + 60, r.y + 60});
  ui->HandleAction("Jump", true);
  ui->HandleAction("Jump", false);
  // The first three words come from the finger, the last three from the bound key.
  EXPECT_EQ(recv->log, "down up click down up click ");
  hw::Sprite* pic = jump->GetComponent<hw::Image>()->sprite;
  ASSERT_NE(pic, nullptr) << "the picture named in the scene file";
  EXPECT_EQ(pic->size, glm::ivec2(128, 128));

  // Scripted play presses it by method name, the same way.
  recv->log.clear();
  const hw::ComponentType* bt = jump->Type();
  ASSERT_NE(bt, nullptr);
  // Methods found by name are called on the component passed in. Press leaves the button held
  // until Release, while Tap does both in one call.
  bt->FindMethod("Press")->call(jump);
  EXPECT_TRUE(jump->IsPressed());
  bt->FindMethod("Release")->call(jump);
  bt->FindMethod("Tap")->call(jump);
  EXPECT_EQ(recv->log, "down up click down up click ");
}

TEST_F(Buttons, SceneFileMistakesInCallsFailTheLoad) {
  struct Case {
    const char* call;
    const char* needle;
  } cases[] = {
      {R"(@"Receiver":UITestReceiver Nope)", "no method 'Nope'"},
      {R"(@"Receiver":NoSuchType Down)", "unknown component type"},
      {R"(@"Nobody":UITestReceiver Down)", "reference to nothing"},
      {R"(@"Receiver" Down)", "names its component"},
  };
  for (const Case& k : cases) {
    // The texts differ in the call alone, and the receiver is valid, so a failed load must come
    // from that call.
    std::string text = std::string("object \"Receiver\" {\n  component UITestReceiver { }\n}\n") +
                       "object \"B\" {\n  component RectTransform { }\n  component Button {\n    onClickCalls [" + k.call +
                       "]\n  }\n}\n";
    std::string err;
    EXPECT_EQ(hw::SceneManager::LoadFromText(text, "Bad", "bad.scene", &err), nullptr) << k.call;
    // Matching a fragment keeps the test independent of the rest of the message, such as the place
    // it reports.
    EXPECT_NE(err.find(k.needle), std::string::npos) << err;
  }
}

}  // namespace

// ---- fed by the input module -----------------------------------------------------------------

class FromInput : public Buttons {
 protected:
  void SetUp() override {
    // The test's own two actions, as a game would register them.
    hw::InputBindings table;
    table.actions = {{"Jump", {SDL_SCANCODE_SPACE, SDL_SCANCODE_UNKNOWN}},
                     {"Interact", {SDL_SCANCODE_E, SDL_SCANCODE_UNKNOWN}}};
    hw::Input::SetBindings(table);
    hw::Input::Reset();  // first: the UI module installs its claim test when it is made
    Buttons::SetUp();
  }
  // Input is reached through static calls, so its touches, keys and bindings would carry over into
  // the next test unless they are emptied here.
  void TearDown() override {
    hw::Input::Reset();
    hw::Input::SetBindings({});
    Buttons::TearDown();
  }
  // The step reads what was injected, then BeginFrame rolls the input on. Inject before calling
  // this, or the event waits for the next frame.
  void Frame() {
    world->Step(1.0 / 60);
    hw::Input::BeginFrame();
  }
};

TEST_F(FromInput, FingersOverButtonsAreTheUIsAndOthersTurnTheView) {
  glm::vec2 pa = CenterOf(a);
  hw::Input::InjectTouch(11, hw::TouchPhase::Began, pa);
  hw::Input::InjectTouch(12, hw::TouchPhase::Began, {1000, 100});  // over nothing: the look
  // Stops the test before the lookups below would dereference null.
  ASSERT_NE(hw::Input::FindTouch(11), nullptr);
  EXPECT_EQ(hw::Input::FindTouch(11)->owner, hw::TouchOwner::UI);
  EXPECT_NE(hw::Input::FindTouch(12)->owner, hw::TouchOwner::UI);
  world->Step(1.0 / 60);
  world->Step(1.0 / 60);  // stepped again before the input rolled: taken once
  hw::Input::BeginFrame();
  EXPECT_TRUE(a->IsPressed());
  hw::Input::InjectTouch(11, hw::TouchPhase::Ended, pa);
  hw::Input::InjectTouch(12, hw::TouchPhase::Ended, {1000, 100});
  Frame();
  // A single "Adown" shows that the extra step did not press twice, and the second finger added
  // nothing.
  EXPECT_EQ(rec.log, "Adown Aup Aclick ");
}

TEST_F(FromInput, ActionKeysPressTheirButtons) {
  a->keyAction = "Jump";
  b->keyAction = "Interact";
  hw::Input::InjectKey(SDL_SCANCODE_SPACE, true);
  Frame();
  EXPECT_TRUE(a->IsPressed());
  EXPECT_FALSE(b->IsPressed());
  hw::Input::InjectKey(SDL_SCANCODE_E, true);  // both held at once
  Frame();
  EXPECT_TRUE(b->IsPressed());
  hw::Input::InjectKey(SDL_SCANCODE_SPACE, false);
  Frame();
  EXPECT_TRUE(b->IsPressed());
  hw::Input::InjectKey(SDL_SCANCODE_E, false);
  Frame();
  // Each key releases its own button, so letting go of Jump leaves Interact held until its own key
  // goes up.
  EXPECT_EQ(rec.log, "Adown Bdown Aup Aclick Bup Bclick ");
}

TEST_F(FromInput, TheJoystickShowsWhereItsFingerIs) {
  hw::RectTransform* base = Element("JoystickBase", {0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 100}, {0, 0});
  // Neither picture may catch pointers, or a finger landing on the stick's drawing could become
  // the UI's instead of the joystick's.
  base->gameObject->AddComponent<hw::Image>()->raycastTarget = false;
  hw::RectTransform* knob = Element("JoystickKnob", {0, 0}, {0, 0}, {0.5f, 0.5f}, {40, 40}, {0, 0}, base->transform);
  knob->gameObject->AddComponent<hw::Image>()->raycastTarget = false;
  auto* view = canvasObject->AddComponent<hw::JoystickView>();
  view->base = base;
  view->knob = knob;
  Frame();
  EXPECT_TRUE(base->culled) << "hidden while nobody holds the stick";

  glm::vec2 at(200, 500);  // the left part of the screen: the joystick's
  hw::Input::InjectTouch(21, hw::TouchPhase::Began, at);
  // The sideways move makes the knob's place differ from the centre, so mixing up the two would
  // show.
  hw::Input::InjectTouch(21, hw::TouchPhase::Moved, at + glm::vec2(30, 0));
  world->Step(1.0 / 60);
  ASSERT_TRUE(hw::Input::VirtualStick().active);
  EXPECT_FALSE(base->culled);
  ui->UpdateLayout();
  const hw::VirtualStickView& v = hw::Input::VirtualStick();
  EXPECT_NEAR(base->ScreenCenter().x, v.centre.x, 0.01f);
  EXPECT_NEAR(base->ScreenCenter().y, v.centre.y, 0.01f);
  // The base is drawn as wide as the stick's full travel: a radius of 50 would give a width of
  // 100.
  EXPECT_NEAR(base->ScreenRect().z, 2 * v.radius, 0.01f);
  EXPECT_NEAR(knob->ScreenCenter().x, v.knob.x, 0.01f);
  EXPECT_NEAR(knob->ScreenCenter().y, v.knob.y, 0.01f);
  hw::Input::BeginFrame();
  hw::Input::InjectTouch(21, hw::TouchPhase::Ended, at);
  Frame();
  Frame();
  EXPECT_TRUE(base->culled);

  // A new finger elsewhere: base and knob both there in the same frame.
  glm::vec2 again(300, 600);
  hw::Input::InjectTouch(22, hw::TouchPhase::Began, again);
  hw::Input::InjectTouch(22, hw::TouchPhase::Moved, again + glm::vec2(0, -20));
  // Unlike the first touch, no layout call follows. The step itself must leave both rectangles up
  // to date, or the stick would appear a frame late.
  world->Step(1.0 / 60);
  EXPECT_NEAR(base->ScreenCenter().x, hw::Input::VirtualStick().centre.x, 0.01f);
  EXPECT_NEAR(knob->ScreenCenter().x, hw::Input::VirtualStick().knob.x, 0.01f);
  EXPECT_NEAR(knob->ScreenCenter().y, hw::Input::VirtualStick().knob.y, 0.01f);
}
