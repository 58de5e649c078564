#pragma once
// Player input: the virtual joystick's two axes, the look delta and the logical buttons,
// fed by SDL events (keyboard, mouse, touch, gamepad) or injected by scripted play and tests
// with no window at all. Every source ends up in the same state, so the game cannot tell a
// finger from a key from a script.
//
// One frame, from the app's loop:
//   1. Input::BeginFrame()            rolls the edges: last frame's down/up flags, look delta
//                                     and pointer events are dropped, ended touches leave;
//   2. Input::HandleEvent(e)          for every pending SDL event (and/or the Inject* calls);
//   3. world.Step(dt)                 scripts read GetAxis, GetButtonDown, LookDelta, ...
// Without BeginFrame nothing rolls: a test that injects a press sees it as "down" until it
// calls BeginFrame. Gamepads need SDL_INIT_GAMECONTROLLER from the app; SDL then reports each
// pad as added and HandleEvent opens it.
//
// Touches and the mouse pointer. Each pointer has an id (fingers: SDL's finger id; the mouse:
// kMousePointerId), a phase and a position in pixels, top-left origin (the space of
// Camera::WorldToScreenPoint and Draw2D). When a finger touches down, the UI's claim test (see
// SetClaimTest) is asked first; a claimed finger belongs to the UI for its whole life. An
// unclaimed finger in the joystick area (the left part of the screen) drives the on-screen
// joystick, any other unclaimed finger turns the view. The UI may also claim a finger later
// with ClaimTouch(id); the joystick or look then lets go of it. The mouse pointer exists only
// while the cursor is free (menus) and always belongs to the UI; in play the cursor is
// captured and the mouse turns the view and presses the actions bound to its buttons instead.
//
// Actions and axes are read by id, resolved once from their names:
//   static const hw::ActionId kJump = hw::Input::Action("Jump");
//   static const hw::AxisId kX = hw::Input::Axis("Horizontal");
// The actions are the game's: it registers its table with SetBindings before play.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/input/Bindings.h"

union SDL_Event;

namespace hw {

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Cancelled };
// Who a pointer belongs to.
enum class TouchOwner : uint8_t { UI, Joystick, Look };

inline constexpr int64_t kMousePointerId = -1;

// A named axis, interned: the same name always gives the same id.
struct AxisId {
  int16_t index = -1;
  constexpr bool Valid() const { return index >= 0; }
  friend constexpr bool operator==(AxisId, AxisId) = default;
};

// The state of one pointer this frame. A pointer that ended this frame is still listed, with
// phase Ended or Cancelled; it is gone after the next BeginFrame.
struct Touch {
  int64_t id = 0;
  TouchPhase phase = TouchPhase::Began;
  glm::vec2 position{0.0f};       // pixels
  glm::vec2 startPosition{0.0f};  // where it went down
  glm::vec2 deltaPosition{0.0f};  // moved this frame
  TouchOwner owner = TouchOwner::UI;
  bool beganThisFrame = false;    // also true when it began and ended in the same frame
};

// One pointer event, in the order they arrived this frame (a tap inside one frame is a
// Began then an Ended).
struct PointerEvent {
  int64_t id = 0;
  TouchPhase phase = TouchPhase::Began;  // Began, Moved, Ended or Cancelled
  glm::vec2 position{0.0f};
  TouchOwner owner = TouchOwner::UI;
};

// How fingers map to the joystick and the look.
struct TouchLayout {
  float joystickAreaWidth = 0.4f;  // the left part of the screen, fraction of its width
  float joystickRadius = 0.12f;    // full deflection, fraction of the screen height
  bool floatingJoystick = true;    // centred where the finger lands; else at fixedCentre
  glm::vec2 fixedCentre{0.15f, 0.75f};  // fractions of width and height
  float lookDegreesPerScreenHeight = 180.0f;  // a drag over the whole height turns this much
};

// What the HUD needs to draw the on-screen joystick.
struct VirtualStickView {
  bool active = false;        // a finger holds it
  glm::vec2 centre{0.0f};     // pixels
  glm::vec2 knob{0.0f};       // pixels, within radius of centre
  float radius = 0.0f;        // pixels
};

class Input {
 public:
  // ---- frame -------------------------------------------------------------------------------
  static void BeginFrame();
  static void HandleEvent(const SDL_Event& e);
  // Back to nothing pressed, no pointers, no injected axes, default settings (tests).
  static void Reset();
  // Everything held is let go (focus lost); touches end as Cancelled.
  static void ReleaseAll();

  // ---- bindings ----------------------------------------------------------------------------
  // The game's actions and movement keys; kept by Reset. At most kMaxInputActions actions.
  static void SetBindings(InputBindings bindings);
  static const InputBindings& Bindings();
  // The id of an action name; an invalid id (never pressed) when there is none.
  static ActionId Action(std::string_view name);
  static std::string_view ActionName(ActionId id);
  static int ActionCount();

  // ---- joystick ----------------------------------------------------------------------------
  // The stick's two axes have names (the player's joyAxisXName / joyAxisYName).
  static void SetStickAxisNames(std::string_view xName, std::string_view yName);
  static const std::string& StickXName();
  static const std::string& StickYName();
  // The id of an axis name, the same for the same name for the whole run; resolve it once.
  static AxisId Axis(std::string_view name);
  // An axis, -1..1. The stick's names give its x (right) and y (forward); any other axis
  // gives a value set with SetAxis, else 0.
  static float GetAxis(AxisId axis);
  // The stick, each axis -1..1 and the length at most 1. Of the sources (injected, touch,
  // gamepad, keys), an injected value wins; otherwise the one pushed furthest.
  static glm::vec2 Stick();
  static float StickMagnitude() { return glm::length(Stick()); }
  static const VirtualStickView& VirtualStick();
  // Scripted play and tests: holds a named axis at value (clamped to -1..1) until cleared.
  static void SetAxis(std::string_view name, float value);
  static void ClearAxis(std::string_view name);
  static void ClearAxes();

  // ---- look --------------------------------------------------------------------------------
  // Degrees to turn this frame: x to the right, y upwards. Mouse (captured), look fingers and
  // injected look since BeginFrame, plus the gamepad's right stick over this frame's time.
  static glm::vec2 LookDelta();
  static void InjectLook(glm::vec2 degrees);
  // The mouse turns the view only while the cursor is captured (play); menus release it.
  static void SetCursorCaptured(bool captured);
  static bool CursorCaptured();
  static inline float mouseDegreesPerPixel = 0.15f;
  static inline float gamepadLookDegreesPerSecond = 150.0f;
  static inline float gamepadDeadZone = 0.15f;
  static TouchLayout& Layout();

  // ---- buttons -----------------------------------------------------------------------------
  static bool GetButton(ActionId b);      // held
  static bool GetButtonDown(ActionId b);  // went down this frame
  static bool GetButtonUp(ActionId b);    // came up this frame
  // By name, looked up on each call (tests and scripted play); an unknown name is never pressed.
  static bool GetButton(std::string_view name) { return GetButton(Action(name)); }
  static bool GetButtonDown(std::string_view name) { return GetButtonDown(Action(name)); }
  static bool GetButtonUp(std::string_view name) { return GetButtonUp(Action(name)); }
  // Scripted play, tests and the HUD's own buttons: a logical press and release. A button is
  // held while any of its sources (keys, mouse, pad, these presses) holds it.
  static void PressButton(ActionId b);
  static void ReleaseButton(ActionId b);
  static void PressButton(std::string_view name) { PressButton(Action(name)); }
  static void ReleaseButton(std::string_view name) { ReleaseButton(Action(name)); }

  // ---- raw keys (the same path as SDL key events) -----------------------------------------
  static void InjectKey(SDL_Scancode key, bool down);
  static bool GetKey(SDL_Scancode key);
  static bool GetKeyDown(SDL_Scancode key);
  // A mouse button, as a captured click (play) or a pointer press at position (menus).
  static void InjectMouseButton(MouseButton button, bool down, glm::vec2 position = {0, 0});
  // Wheel ticks (+ away from the player): in play a bound action goes down and up in this
  // frame; with the cursor free they scroll the menus (MenuWheelTicks).
  static void InjectMouseWheel(int ticks);
  // This frame's wheel ticks while the cursor is free, and where the free cursor last was.
  static int MenuWheelTicks();
  static glm::vec2 MousePosition();
  static void InjectMouseMotion(glm::vec2 position, glm::vec2 deltaPixels);
  // Gamepad: a button, and an axis value -32768..32767 as SDL reports it.
  static void InjectGamepadButton(SDL_GameControllerButton button, bool down);
  static void InjectGamepadAxis(SDL_GameControllerAxis axis, int16_t value);

  // ---- pointers ----------------------------------------------------------------------------
  // A finger (or any pointer id but kMousePointerId) at position in pixels.
  static void InjectTouch(int64_t id, TouchPhase phase, glm::vec2 position);
  static std::span<const Touch> Touches();
  static const Touch* FindTouch(int64_t id);
  static std::span<const PointerEvent> PointerEvents();
  // The UI takes a finger: from now on it neither moves the joystick nor turns the view.
  static void ClaimTouch(int64_t id);
  // Asked once when a finger goes down: true when the UI wants it (a button under it).
  static void SetClaimTest(std::function<bool(glm::vec2 position)> test);
};

}  // namespace hw
