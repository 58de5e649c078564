/*
 * Feeds injected keys, mouse, touch, gamepad values and SDL events into the static Input state and
 * checks the buttons, stick axes, look delta and pointer events that come out. That state is
 * shared by the whole process, so the fixture installs a known binding table and resets Input
 * around each test. Reads follow injections at once, with no frame step needed; Frame() starts the
 * next frame, which drops press and release edges and the look delta but keeps what is held.
 */
#include "engine/input/Input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Screen.h"
#include "engine/tasks/Time.h"

namespace hw {
namespace {

// A table of the test's own, as a game would register it.
InputBindings TestBindings() {
  constexpr SDL_Scancode kNone = SDL_SCANCODE_UNKNOWN;
  InputBindings b;
  // A row lists a name, two keys, a mouse button, a gamepad button and a trigger, and each of
  // these can hold the action by itself. GrabUse answers to F, the left mouse button, the right
  // shoulder button and the right trigger.
  b.actions = {
      {"Interact", {SDL_SCANCODE_E, kNone}, MouseButton::None, SDL_CONTROLLER_BUTTON_X, GamepadTrigger::None},
      {"GrabUse", {SDL_SCANCODE_F, kNone}, MouseButton::Left, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
       GamepadTrigger::Right},
      {"Throw", {SDL_SCANCODE_G, kNone}, MouseButton::Right, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, GamepadTrigger::Left},
      {"Jump", {SDL_SCANCODE_SPACE, kNone}, MouseButton::None, SDL_CONTROLLER_BUTTON_A, GamepadTrigger::None},
      {"Crouch", {SDL_SCANCODE_C, kNone}, MouseButton::None, SDL_CONTROLLER_BUTTON_B, GamepadTrigger::None},
      {"Pause", {SDL_SCANCODE_ESCAPE, kNone}, MouseButton::None, SDL_CONTROLLER_BUTTON_START, GamepadTrigger::None},
      {"Help", {SDL_SCANCODE_H, kNone}, MouseButton::None, SDL_CONTROLLER_BUTTON_BACK, GamepadTrigger::None},
      {"Run", {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT}, MouseButton::None, SDL_CONTROLLER_BUTTON_LEFTSTICK,
       GamepadTrigger::None},
      {"DevOverlay", {SDL_SCANCODE_F3, kNone}, MouseButton::None, SDL_CONTROLLER_BUTTON_INVALID, GamepadTrigger::None},
      {"Next", {kNone, kNone}, MouseButton::WheelDown, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, GamepadTrigger::None},
  };
  b.stickKeys = {{SDL_SCANCODE_W, 0, 1},  {SDL_SCANCODE_UP, 0, 1},    {SDL_SCANCODE_S, 0, -1}, {SDL_SCANCODE_DOWN, 0, -1},
                 {SDL_SCANCODE_A, -1, 0}, {SDL_SCANCODE_LEFT, -1, 0}, {SDL_SCANCODE_D, 1, 0},  {SDL_SCANCODE_RIGHT, 1, 0}};
  // Must match the name of a row above. Holding that action lifts the keyboard stick from its
  // walking 0.6 to 1, with either shift key.
  b.runAction = "Run";
  return b;
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed for every test because the table survives Reset(), and one test below replaces it
    // with its own.
    Input::SetBindings(TestBindings());
    Input::Reset();
    // Touch results depend on this size: the joystick radius is a fraction of the 720 pixel
    // height, and look drags are measured against that height too.
    Screen::width = 1280;
    Screen::height = 720;
    Screen::dpiScale = 1.0f;
  }
  void TearDown() override { Input::Reset(); }
  static void Frame() { Input::BeginFrame(); }
};

// ---- keys to the stick -------------------------------------------------------------------

struct StickCase {
  const char* what;
  std::vector<SDL_Scancode> keys;
  glm::vec2 stick;
};

TEST_F(InputTest, MovementKeysWalkAndShiftRuns) {
  // A walking diagonal has length 0.6, not 0.6 on each axis, so each component is 0.6 / 1.414,
  // about 0.424.
  const float d = 0.6f / std::sqrt(2.0f);
  const StickCase cases[] = {
      {"W walks forward", {SDL_SCANCODE_W}, {0.0f, 0.6f}},
      {"arrow down walks back", {SDL_SCANCODE_DOWN}, {0.0f, -0.6f}},
      {"W and Up count once", {SDL_SCANCODE_W, SDL_SCANCODE_UP}, {0.0f, 0.6f}},
      {"diagonal keeps the walking magnitude", {SDL_SCANCODE_W, SDL_SCANCODE_D}, {d, d}},
      {"opposite keys cancel", {SDL_SCANCODE_A, SDL_SCANCODE_D}, {0.0f, 0.0f}},
      {"shift runs at full stick", {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_W}, {0.0f, 1.0f}},
      {"right shift runs sideways", {SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LEFT}, {-1.0f, 0.0f}},
      {"shift alone does not move", {SDL_SCANCODE_LSHIFT}, {0.0f, 0.0f}},
  };
  for (const StickCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Releases the previous case's keys; without it W would still be held when the arrow-down case
    // runs and the two would cancel.
    Input::Reset();
    for (SDL_Scancode k : c.keys) Input::InjectKey(k, true);
    EXPECT_NEAR(Input::GetAxis(Input::Axis("Horizontal")), c.stick.x, 1e-5f);
    EXPECT_NEAR(Input::GetAxis(Input::Axis("Vertical")), c.stick.y, 1e-5f);
    EXPECT_NEAR(Input::StickMagnitude(), glm::length(c.stick), 1e-5f);
  }
}

TEST_F(InputTest, ReleasingShiftDropsBackToWalking) {
  Input::InjectKey(SDL_SCANCODE_W, true);
  Input::InjectKey(SDL_SCANCODE_LSHIFT, true);
  EXPECT_FLOAT_EQ(Input::StickMagnitude(), 1.0f);
  Input::InjectKey(SDL_SCANCODE_LSHIFT, false);
  EXPECT_FLOAT_EQ(Input::StickMagnitude(), 0.6f);
  Input::InjectKey(SDL_SCANCODE_W, false);
  EXPECT_FLOAT_EQ(Input::StickMagnitude(), 0.0f);
}

// ---- keys to buttons ---------------------------------------------------------------------

TEST_F(InputTest, EveryBoundKeyGivesDownHeldUpOfItsButton) {
  const std::pair<SDL_Scancode, const char*> cases[] = {
      {SDL_SCANCODE_E, "Interact"}, {SDL_SCANCODE_F, "GrabUse"}, {SDL_SCANCODE_G, "Throw"},
      {SDL_SCANCODE_SPACE, "Jump"}, {SDL_SCANCODE_C, "Crouch"},  {SDL_SCANCODE_ESCAPE, "Pause"},
      {SDL_SCANCODE_H, "Help"},     {SDL_SCANCODE_F3, "DevOverlay"},
  };
  for (auto [key, name] : cases) {
    SCOPED_TRACE(name);
    Input::Reset();
    Frame();
    Input::InjectKey(key, true);
    EXPECT_TRUE(Input::GetButtonDown(name));
    EXPECT_TRUE(Input::GetButton(name));
    EXPECT_FALSE(Input::GetButtonUp(name));
    // No other button moved.
    for (auto [otherKey, other] : cases)
      if (otherKey != key) {
        EXPECT_FALSE(Input::GetButton(other)) << other;
      }

    Frame();  // held: no edge any more
    EXPECT_FALSE(Input::GetButtonDown(name));
    EXPECT_TRUE(Input::GetButton(name));

    Frame();
    Input::InjectKey(key, false);
    EXPECT_TRUE(Input::GetButtonUp(name));
    EXPECT_FALSE(Input::GetButton(name));
    Frame();
    EXPECT_FALSE(Input::GetButtonUp(name));
  }
}

TEST_F(InputTest, ATapInsideOneFrameIsBothDownAndUp) {
  // Edges have to be recorded as events arrive. Comparing held state between frames would find the
  // key up both times and lose the tap.
  Frame();
  Input::InjectKey(SDL_SCANCODE_SPACE, true);
  Input::InjectKey(SDL_SCANCODE_SPACE, false);
  EXPECT_TRUE(Input::GetButtonDown(Input::Action("Jump")));
  EXPECT_TRUE(Input::GetButtonUp(Input::Action("Jump")));
  EXPECT_FALSE(Input::GetButton(Input::Action("Jump")));
}

TEST_F(InputTest, AButtonIsHeldWhileAnyOfItsSourcesHoldsIt) {
  // Mouse buttons reach the actions only while the cursor is captured; with a free cursor the left
  // button could not hold GrabUse.
  Input::SetCursorCaptured(true);
  Frame();
  Input::InjectKey(SDL_SCANCODE_F, true);
  Input::InjectMouseButton(MouseButton::Left, true);
  Frame();
  Input::InjectKey(SDL_SCANCODE_F, false);
  EXPECT_TRUE(Input::GetButton("GrabUse"));
  EXPECT_FALSE(Input::GetButtonUp("GrabUse")) << "one of two sources let go";
  Input::InjectMouseButton(MouseButton::Left, false);
  EXPECT_TRUE(Input::GetButtonUp("GrabUse"));
  // A scripted press joins the same way.
  Frame();
  // The scripted press is a source beside the mouse button. The right button joins before the
  // script lets go, so Throw passes from one to the other with no up edge.
  Input::PressButton("Throw");
  Input::InjectMouseButton(MouseButton::Right, true);
  Input::ReleaseButton("Throw");
  EXPECT_TRUE(Input::GetButton("Throw"));
  EXPECT_FALSE(Input::GetButtonUp("Throw"));
}

TEST_F(InputTest, UnknownButtonNamesAreNeverPressed) {
  Input::PressButton("NoSuchButton");
  EXPECT_FALSE(Input::GetButton("NoSuchButton"));
  EXPECT_FALSE(Input::GetButtonDown("NoSuchButton"));
  EXPECT_FALSE(Input::Action("NoSuchButton").Valid());
  EXPECT_FALSE(Input::GetButton(ActionId{}));
  // Ids run from 0 to ActionCount() - 1, and each one's name must lead back to it, so no two rows
  // may share a name.
  for (int i = 0; i < Input::ActionCount(); ++i)
    EXPECT_EQ(Input::Action(Input::ActionName(ActionId{int16_t(i)})), ActionId{int16_t(i)});
}

// ---- mouse -------------------------------------------------------------------------------

TEST_F(InputTest, CapturedMouseTurnsTheViewAndClicksGrabAndThrow) {
  Input::SetCursorCaptured(true);
  Frame();
  // The second argument, the relative motion, turns the view. Motions within a frame add up: 10 +
  // 10 gives 20 pixels sideways, and -4 becomes +4 because looking up is positive while screen y
  // grows downwards.
  Input::InjectMouseMotion({0, 0}, {10.0f, -4.0f});  // right and up on screen
  Input::InjectMouseMotion({0, 0}, {10.0f, 0.0f});
  glm::vec2 look = Input::LookDelta();
  EXPECT_FLOAT_EQ(look.x, 20.0f * Input::mouseDegreesPerPixel);
  EXPECT_FLOAT_EQ(look.y, 4.0f * Input::mouseDegreesPerPixel);
  Input::InjectMouseButton(MouseButton::Right, true);
  EXPECT_TRUE(Input::GetButtonDown("Throw"));
  EXPECT_TRUE(Input::PointerEvents().empty()) << "a captured mouse is no pointer";
  Frame();
  EXPECT_EQ(Input::LookDelta(), glm::vec2(0.0f)) << "the delta is per frame";
}

// A wheel tick is a press and a release within its frame; only towards its own direction, and
// only while the mouse is captured (the menus do not scroll).
TEST_F(InputTest, AWheelTickPressesItsActionForOneFrame) {
  const ActionId next = Input::Action("Next");
  Input::InjectMouseWheel(-1);
  EXPECT_FALSE(Input::GetButtonDown(next)) << "a free cursor's wheel presses nothing";
  Input::SetCursorCaptured(true);
  Frame();
  Input::InjectMouseWheel(1);
  EXPECT_FALSE(Input::GetButtonDown(next)) << "away from the player is the other action";
  Input::InjectMouseWheel(-1);
  // One tick sets both edges and leaves the action not held, because a wheel has no release event
  // that could end a hold later.
  EXPECT_TRUE(Input::GetButtonDown(next));
  EXPECT_TRUE(Input::GetButtonUp(next));
  EXPECT_FALSE(Input::GetButton(next));
  Frame();
  EXPECT_FALSE(Input::GetButtonDown(next));
}

TEST_F(InputTest, FreeCursorIsAPointerForTheMenusAndPressesNothing) {
  Frame();
  Input::InjectMouseButton(MouseButton::Left, true, {100.0f, 200.0f});
  Input::InjectMouseMotion({110.0f, 200.0f}, {10.0f, 0.0f});
  Input::InjectMouseButton(MouseButton::Left, false, {110.0f, 205.0f});
  EXPECT_FALSE(Input::GetButton("GrabUse"));
  EXPECT_FALSE(Input::GetButtonDown("GrabUse"));
  EXPECT_EQ(Input::LookDelta(), glm::vec2(0.0f));
  auto ev = Input::PointerEvents();
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].phase, TouchPhase::Began);
  EXPECT_EQ(ev[1].phase, TouchPhase::Moved);
  EXPECT_EQ(ev[2].phase, TouchPhase::Ended);
  for (auto& e : ev) {
    EXPECT_EQ(e.id, kMousePointerId);
    EXPECT_EQ(e.owner, TouchOwner::UI);
  }
  // The release carries its own position: y is 205, not the 200 of the last move.
  EXPECT_EQ(ev[2].position, glm::vec2(110.0f, 205.0f));
}

TEST_F(InputTest, CapturingTheCursorLetsGoOfMenuClicks) {
  Input::SetCursorCaptured(true);
  Input::InjectMouseButton(MouseButton::Left, true);
  EXPECT_TRUE(Input::GetButton("GrabUse"));
  // Freeing the cursor has to release mouse-held actions itself. A later mouse release goes to the
  // pointer instead of the actions, so GrabUse would otherwise stay held.
  Input::SetCursorCaptured(false);  // the pause menu opened with the button down
  EXPECT_FALSE(Input::GetButton("GrabUse"));
  EXPECT_TRUE(Input::GetButtonUp("GrabUse"));
}

// ---- touches -----------------------------------------------------------------------------

TEST_F(InputTest, AFingerOnTheLeftDrivesTheJoystickByItsDeflection) {
  const float r = Input::Layout().joystickRadius * 720.0f;
  const glm::vec2 start(200.0f, 500.0f);
  struct Case {
    glm::vec2 offset;  // pixels from where the finger landed
    glm::vec2 stick;
  };
  // Screen y grows downwards and stick y grows forwards, so the sign flips. Deflection is offset /
  // radius, cut to length 1: half a radius up gives 0.5, three radii down give -1, and (0.6, -0.8)
  // radii lie just on the rim.
  const Case cases[] = {
      {{0.0f, -r}, {0.0f, 1.0f}},         // up the screen is forward
      {{0.0f, -0.5f * r}, {0.0f, 0.5f}},  // a walk
      {{0.3f * r, 0.0f}, {0.3f, 0.0f}},
      {{0.0f, 3.0f * r}, {0.0f, -1.0f}},  // past the rim: full, not more
      {{0.6f * r, -0.8f * r}, {0.6f, 0.8f}},
  };
  for (const Case& c : cases) {
    Input::Reset();
    Frame();
    Input::InjectTouch(7, TouchPhase::Began, start);
    // A floating stick takes its centre from the landing point, so a finger that has not moved
    // deflects nothing.
    EXPECT_EQ(Input::Stick(), glm::vec2(0.0f));
    Input::InjectTouch(7, TouchPhase::Moved, start + c.offset);
    EXPECT_NEAR(Input::GetAxis(Input::Axis("Horizontal")), c.stick.x, 1e-5f);
    EXPECT_NEAR(Input::GetAxis(Input::Axis("Vertical")), c.stick.y, 1e-5f);
    const VirtualStickView& v = Input::VirtualStick();
    EXPECT_TRUE(v.active);
    EXPECT_EQ(v.centre, start);
    EXPECT_LE(glm::length(v.knob - v.centre), v.radius + 1e-3f);
    EXPECT_EQ(Input::LookDelta(), glm::vec2(0.0f)) << "the stick finger does not turn the view";
    Input::InjectTouch(7, TouchPhase::Ended, start + c.offset);
    EXPECT_EQ(Input::Stick(), glm::vec2(0.0f));
    EXPECT_FALSE(Input::VirtualStick().active);
  }
}

TEST_F(InputTest, AFixedJoystickMeasuresFromItsCentre) {
  Input::Layout().floatingJoystick = false;
  // Given as screen fractions: 0.1 * 1280 = 128 and 0.8 * 720 = 576 pixels. The press lands half a
  // radius to the right of that.
  Input::Layout().fixedCentre = {0.1f, 0.8f};
  const float r = Input::Layout().joystickRadius * 720.0f;
  Input::InjectTouch(1, TouchPhase::Began, {128.0f + 0.5f * r, 576.0f});
  EXPECT_NEAR(Input::GetAxis(Input::Axis("Horizontal")), 0.5f, 1e-5f) << "a press off-centre deflects at once";
}

TEST_F(InputTest, AFingerDraggedOnTheRightTurnsTheView) {
  Frame();
  Input::InjectTouch(3, TouchPhase::Began, {900.0f, 300.0f});
  // A drag of the full screen height is 180 degrees, so 360 of 720 pixels give 90 and 72 pixels
  // give 18. Upward comes out positive.
  Input::InjectTouch(3, TouchPhase::Moved, {900.0f + 360.0f, 300.0f - 72.0f});  // half a height right, a tenth up
  glm::vec2 look = Input::LookDelta();
  EXPECT_NEAR(look.x, 90.0f, 1e-4f);
  EXPECT_NEAR(look.y, 18.0f, 1e-4f);
  EXPECT_EQ(Input::Stick(), glm::vec2(0.0f));
  Frame();
  EXPECT_EQ(Input::LookDelta(), glm::vec2(0.0f)) << "a resting finger does not turn";
  ASSERT_NE(Input::FindTouch(3), nullptr);
  EXPECT_EQ(Input::FindTouch(3)->phase, TouchPhase::Stationary);
}

TEST_F(InputTest, SeveralFingersAtOnceEachGoWhereTheyBelong) {
  // The HUD has a button at the top-right corner.
  Input::SetClaimTest([](glm::vec2 p) { return p.x > 1100.0f && p.y < 150.0f; });
  Frame();
  const float r = Input::Layout().joystickRadius * 720.0f;
  Input::InjectTouch(10, TouchPhase::Began, {200.0f, 500.0f});   // stick
  Input::InjectTouch(11, TouchPhase::Began, {800.0f, 400.0f});   // look
  // The claim test looks at the landing point: x 1200 > 1100 and y 100 < 150, so the UI owns this
  // finger and keeps it after it is dragged out of the corner.
  Input::InjectTouch(12, TouchPhase::Began, {1200.0f, 100.0f});  // HUD button
  // Would get the joystick if it were free, but finger 10 holds it already, so this one turns the
  // view.
  Input::InjectTouch(13, TouchPhase::Began, {150.0f, 300.0f});   // a second finger on the left: look
  Input::InjectTouch(10, TouchPhase::Moved, {200.0f, 500.0f - r});
  Input::InjectTouch(11, TouchPhase::Moved, {836.0f, 400.0f});
  Input::InjectTouch(12, TouchPhase::Moved, {1000.0f, 400.0f});  // a claimed finger never turns
  Input::InjectTouch(13, TouchPhase::Moved, {186.0f, 300.0f});

  EXPECT_NEAR(Input::GetAxis(Input::Axis("Vertical")), 1.0f, 1e-5f);
  // Both look fingers add up: 36 pixels each make 72, and 72 * 180 / 720 = 18 degrees.
  EXPECT_NEAR(Input::LookDelta().x, 2.0f * 36.0f * 180.0f / 720.0f, 1e-4f);
  ASSERT_EQ(Input::Touches().size(), 4u);
  EXPECT_EQ(Input::FindTouch(10)->owner, TouchOwner::Joystick);
  EXPECT_EQ(Input::FindTouch(11)->owner, TouchOwner::Look);
  EXPECT_EQ(Input::FindTouch(12)->owner, TouchOwner::UI);
  EXPECT_EQ(Input::FindTouch(13)->owner, TouchOwner::Look);
  auto ev = Input::PointerEvents();
  // Four landings and four moves, in the order they were injected. Joystick and look fingers are
  // listed beside the UI's, so a reader has to check the owner to pick out its own.
  ASSERT_EQ(ev.size(), 8u);
  EXPECT_EQ(ev[2].id, 12);
  EXPECT_EQ(ev[2].phase, TouchPhase::Began);

  // The UI takes the stick finger over: the stick lets go.
  Input::ClaimTouch(10);
  EXPECT_EQ(Input::Stick(), glm::vec2(0.0f));
  EXPECT_EQ(Input::FindTouch(10)->owner, TouchOwner::UI);
  Input::InjectTouch(10, TouchPhase::Moved, {250.0f, 500.0f - r});
  EXPECT_EQ(Input::Stick(), glm::vec2(0.0f));

  // Ended fingers stay listed for their last frame, then leave.
  Input::InjectTouch(12, TouchPhase::Ended, {1000.0f, 400.0f});
  EXPECT_EQ(Input::FindTouch(12)->phase, TouchPhase::Ended);
  Frame();
  EXPECT_EQ(Input::FindTouch(12), nullptr);
  EXPECT_EQ(Input::Touches().size(), 3u);
}

TEST_F(InputTest, FocusLossLetsGoOfEverything) {
  Input::InjectKey(SDL_SCANCODE_W, true);
  Input::InjectKey(SDL_SCANCODE_E, true);
  Input::InjectTouch(5, TouchPhase::Began, {100.0f, 500.0f});
  Frame();
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  Input::HandleEvent(e);
  EXPECT_FALSE(Input::GetButton("Interact"));
  EXPECT_TRUE(Input::GetButtonUp("Interact"));
  // Two sources pushed the stick, W and the finger on the left half, and both must be dropped for
  // it to read zero.
  EXPECT_EQ(Input::Stick(), glm::vec2(0.0f));
  // The finger is marked Cancelled and stays listed, so readers can tell a broken-off touch from
  // one that was lifted.
  ASSERT_NE(Input::FindTouch(5), nullptr);
  EXPECT_EQ(Input::FindTouch(5)->phase, TouchPhase::Cancelled);
}

// ---- injection ---------------------------------------------------------------------------

TEST_F(InputTest, InjectedAxesWinOverTheKeysUntilCleared) {
  Input::InjectKey(SDL_SCANCODE_W, true);
  Input::SetAxis("Horizontal", 0.25f);
  EXPECT_FLOAT_EQ(Input::GetAxis(Input::Axis("Horizontal")), 0.25f);
  EXPECT_FLOAT_EQ(Input::GetAxis(Input::Axis("Vertical")), 0.0f) << "an injected stick is the whole stick";
  // The stick is now (0.25, 3), about 3.01 long, and has to be cut back to length 1.
  Input::SetAxis("Vertical", 3.0f);
  EXPECT_NEAR(Input::StickMagnitude(), 1.0f, 1e-6f) << "the stick never goes past its rim";
  Input::ClearAxis("Horizontal");
  EXPECT_FLOAT_EQ(Input::GetAxis(Input::Axis("Vertical")), 1.0f) << "clamped";
  // W has been held all along, so dropping the last injected value brings its walking 0.6 back.
  Input::ClearAxes();
  EXPECT_FLOAT_EQ(Input::GetAxis(Input::Axis("Vertical")), 0.6f);
  Input::SetAxis("Other", -0.5f);
  EXPECT_FLOAT_EQ(Input::GetAxis(Input::Axis("Other")), -0.5f);
  EXPECT_FLOAT_EQ(Input::GetAxis(Input::Axis("Unknown")), 0.0f);
}

TEST_F(InputTest, TheStickAnswersToTheNamesTheGameGivesIt) {
  // The stick then feeds the new pair only. Horizontal is left as an ordinary axis with no value,
  // so it reads 0 while D is held.
  Input::SetStickAxisNames("JoyX", "JoyY");
  Input::InjectKey(SDL_SCANCODE_D, true);
  EXPECT_FLOAT_EQ(Input::GetAxis(Input::Axis("JoyX")), 0.6f);
  EXPECT_FLOAT_EQ(Input::GetAxis(Input::Axis("Horizontal")), 0.0f);
}

// ---- gamepad -----------------------------------------------------------------------------

TEST_F(InputTest, AxisIdsAreInternedOnceAndKeepTheirMeaning) {
  const AxisId a = Input::Axis("Throttle");
  EXPECT_TRUE(a.Valid());
  EXPECT_EQ(Input::Axis("Throttle"), a) << "the same name, the same id";
  EXPECT_NE(Input::Axis("Brake"), a);
  Input::SetAxis("Throttle", 0.3f);
  EXPECT_FLOAT_EQ(Input::GetAxis(a), 0.3f);
  Input::Reset();  // values go, ids stay
  EXPECT_EQ(Input::Axis("Throttle"), a);
  EXPECT_FLOAT_EQ(Input::GetAxis(a), 0.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis(AxisId{}), 0.0f) << "no axis reads as rest";
}

// The engine names no action: a game's table of any names and keys is what the buttons are.
TEST_F(InputTest, TheRegisteredTableIsTheWholeSetOfActions) {
  InputBindings own;
  own.actions = {{"Sneeze", {SDL_SCANCODE_Q, SDL_SCANCODE_UNKNOWN}, MouseButton::Middle},
                 {"Sprint", {SDL_SCANCODE_TAB, SDL_SCANCODE_UNKNOWN}}};
  own.stickKeys = {{SDL_SCANCODE_I, 0, 1}};
  own.runAction = "Sprint";
  // Takes the place of the 0.6 that applies when a table leaves this field alone, as
  // TestBindings() does.
  own.keyboardWalkMagnitude = 0.5f;
  Input::SetBindings(own);
  Input::Reset();
  EXPECT_EQ(Input::ActionCount(), 2);
  EXPECT_FALSE(Input::Action("Jump").Valid()) << "the test table's actions are gone";
  const ActionId sneeze = Input::Action("Sneeze");
  Input::InjectKey(SDL_SCANCODE_Q, true);
  EXPECT_TRUE(Input::GetButtonDown(sneeze));
  EXPECT_EQ(Input::ActionName(sneeze), "Sneeze");
  Input::InjectKey(SDL_SCANCODE_I, true);
  EXPECT_FLOAT_EQ(Input::StickMagnitude(), 0.5f) << "the table's own walking magnitude";
  Input::InjectKey(SDL_SCANCODE_TAB, true);
  EXPECT_FLOAT_EQ(Input::StickMagnitude(), 1.0f) << "its run action runs";
  Input::InjectKey(SDL_SCANCODE_W, true);
  Input::InjectKey(SDL_SCANCODE_TAB, false);
  EXPECT_FLOAT_EQ(Input::StickMagnitude(), 0.5f) << "W is no movement key of this table";
  Input::SetCursorCaptured(true);
  Input::BeginFrame();
  Input::InjectKey(SDL_SCANCODE_Q, false);
  Input::InjectMouseButton(MouseButton::Middle, true);
  EXPECT_TRUE(Input::GetButton(sneeze));
  // The table outlives Reset(), and TearDown() does no more than reset, so without this line the
  // two-row table would stay for suites that run later.
  Input::SetBindings(TestBindings());
}

TEST_F(InputTest, GamepadSticksTriggersAndButtons) {
  // SDL reports a stick pushed forward as negative y, so the sign flips to give +1.
  Input::InjectGamepadAxis(SDL_CONTROLLER_AXIS_LEFTY, -32767);
  EXPECT_NEAR(Input::GetAxis(Input::Axis("Vertical")), 1.0f, 1e-4f);
  Input::InjectGamepadAxis(SDL_CONTROLLER_AXIS_LEFTY, -3000);  // inside the dead zone
  EXPECT_EQ(Input::Stick(), glm::vec2(0.0f));
  Input::InjectGamepadAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  Input::InjectGamepadAxis(SDL_CONTROLLER_AXIS_LEFTX, 16384);
  // What lies beyond the dead zone is stretched over 0 to 1, so the stick starts from 0 at its
  // edge instead of jumping. With a dead zone of 0.2, say, half deflection would give (0.5 - 0.2)
  // / 0.8 = 0.375.
  float expected = (16384.0f / 32767.0f - Input::gamepadDeadZone) / (1.0f - Input::gamepadDeadZone);
  EXPECT_NEAR(Input::GetAxis(Input::Axis("Horizontal")), expected, 1e-4f);

  // The right stick sets a turning speed, not a distance, so the look delta depends on the frame
  // time: full deflection for 0.5 s gives half the degrees per second.
  Time::unscaledDeltaTime = 0.5f;
  Input::InjectGamepadAxis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  EXPECT_NEAR(Input::LookDelta().x, 0.5f * Input::gamepadLookDegreesPerSecond, 1e-2f);
  // Time is shared state too, and the right stick is still held over; a zero frame time stops it
  // from turning the view further.
  Time::unscaledDeltaTime = 0.0f;

  Frame();
  // The trigger is analogue but acts as a button: 30000 counts as pressed and 1000 as let go, so
  // both edges come within one frame.
  Input::InjectGamepadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
  EXPECT_TRUE(Input::GetButtonDown("GrabUse"));
  Input::InjectGamepadButton(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
  Input::InjectGamepadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1000);
  EXPECT_TRUE(Input::GetButtonUp("GrabUse"));
}

// ---- SDL events --------------------------------------------------------------------------

TEST_F(InputTest, SdlEventsTakeTheSamePaths) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_W;
  Input::HandleEvent(e);
  EXPECT_FLOAT_EQ(Input::GetAxis(Input::Axis("Vertical")), 0.6f);

  Frame();
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_E;
  e.key.repeat = 1;  // auto-repeat is no new press
  Input::HandleEvent(e);
  EXPECT_FALSE(Input::GetButton("Interact"));

  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.fingerId = 42;
  f.tfinger.touchId = 1;
  // SDL gives finger positions as fractions of the window: 0.75 * 1280 = 960 and 0.5 * 720 = 360.
  // That point is on the right, so the finger looks.
  f.tfinger.x = 0.75f;
  f.tfinger.y = 0.5f;
  Input::HandleEvent(f);
  ASSERT_NE(Input::FindTouch(42), nullptr);
  EXPECT_EQ(Input::FindTouch(42)->position, glm::vec2(960.0f, 360.0f));
  EXPECT_EQ(Input::FindTouch(42)->owner, TouchOwner::Look);

  // SDL's mouse copy of that finger is ignored.
  Input::SetCursorCaptured(true);
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.which = SDL_TOUCH_MOUSEID;
  m.motion.xrel = 100;
  Input::HandleEvent(m);
  EXPECT_EQ(Input::LookDelta(), glm::vec2(0.0f));
  // The same motion from a real mouse id does count, so the first one was dropped for its source
  // and not for lack of capture.
  m.motion.which = 0;
  Input::HandleEvent(m);
  EXPECT_FLOAT_EQ(Input::LookDelta().x, 100.0f * Input::mouseDegreesPerPixel);

  SDL_Event b{};
  b.type = SDL_CONTROLLERBUTTONDOWN;
  b.cbutton.button = SDL_CONTROLLER_BUTTON_START;
  Input::HandleEvent(b);
  EXPECT_TRUE(Input::GetButtonDown("Pause"));
}

}  // namespace
}  // namespace hw

namespace hw {
namespace {

// A finger as SDL reports it: screen fractions, a touch device and a finger id.
SDL_Event FingerEvent(Uint32 type, SDL_FingerID finger, float x, float y) {
  // Takes pixels and divides them by the fixture's screen size, so the positions come out right
  // only while Screen is 1280 by 720.
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 7;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x / 1280.0f;
  e.tfinger.y = y / 720.0f;
  return e;
}

// SDL's own touch events, three fingers in one frame: the stick under the left thumb, the look
// drag under the right, a button tapped by the third; and the mouse's touch copy is ignored.
TEST_F(InputTest, SdlFingerEventsDriveStickLookAndButtonInOneFrame) {
  Input::SetClaimTest([](glm::vec2 p) { return p.x > 1100.0f && p.y > 600.0f; });
  Frame();
  const float r = Input::Layout().joystickRadius * 720.0f;
  // The order matters: each finger lands before it moves. Finger 1 goes one radius up for a full
  // stick, finger 2 goes 72 pixels right for 18 degrees, and finger 3 lands in the claimed corner.
  for (const SDL_Event& e : {FingerEvent(SDL_FINGERDOWN, 1, 200, 500), FingerEvent(SDL_FINGERDOWN, 2, 800, 300),
                             FingerEvent(SDL_FINGERDOWN, 3, 1180, 650), FingerEvent(SDL_FINGERMOTION, 1, 200, 500 - r),
                             FingerEvent(SDL_FINGERMOTION, 2, 872, 300)})
    Input::HandleEvent(e);
  SDL_Event mouseCopy = FingerEvent(SDL_FINGERDOWN, 9, 900, 400);
  // Only the device id tells this event apart from a real finger; if it were accepted, a fourth
  // touch would be listed.
  mouseCopy.tfinger.touchId = SDL_MOUSE_TOUCHID;
  Input::HandleEvent(mouseCopy);

  EXPECT_NEAR(Input::GetAxis(Input::Axis("Vertical")), 1.0f, 1e-4f);
  EXPECT_NEAR(Input::LookDelta().x, 72.0f * 180.0f / 720.0f, 1e-3f);
  ASSERT_EQ(Input::Touches().size(), 3u) << "the mouse's copy is no finger";
  EXPECT_EQ(Input::FindTouch(1)->owner, TouchOwner::Joystick);
  EXPECT_EQ(Input::FindTouch(2)->owner, TouchOwner::Look);
  EXPECT_EQ(Input::FindTouch(3)->owner, TouchOwner::UI);
  const VirtualStickView& v = Input::VirtualStick();
  EXPECT_TRUE(v.active);
  // The tolerance covers the trip from pixels to fractions and back.
  EXPECT_NEAR(v.centre.x, 200.0f, 0.01f) << "the stick is centred where the thumb landed";
  EXPECT_NEAR(v.centre.y, 500.0f, 0.01f);
  EXPECT_NEAR(v.knob.y, 500.0f - r, 0.01f);

  Input::HandleEvent(FingerEvent(SDL_FINGERUP, 3, 1180, 650));
  Input::HandleEvent(FingerEvent(SDL_FINGERUP, 1, 200, 500 - r));
  EXPECT_EQ(Input::FindTouch(3)->phase, TouchPhase::Ended);
  EXPECT_EQ(Input::Stick(), glm::vec2(0.0f)) << "the lifted thumb lets go of the stick";
  EXPECT_FALSE(Input::VirtualStick().active);
}

}  // namespace
}  // namespace hw
