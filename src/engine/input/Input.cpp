/*
 * Turns SDL events and injected input into held actions with their press and release edges, a
 * stick vector, a look turn and a list of pointers. HandleEvent translates an event and passes
 * most kinds to the same Inject functions that other callers can use; these change the raw sources
 * in one shared State, and Refresh then derives the action state from them. BeginFrame has to run
 * before a frame's events, because it clears the edges, the look turn and the pointer events
 * gathered so far. The game's bindings live in a separate table that survives Reset. Nothing here
 * takes a lock, so all calls belong on one thread.
 */
#include "engine/input/Input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Screen.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"

namespace hw {

namespace {

// Must stay one above WheelDown, the highest value of the enum, because mouseHeld is indexed by
// it.
constexpr int kMouseButtons = 6;  // index by MouseButton

// The game's table, kept across Reset (it is the game's, not a frame's).
struct Table {
  InputBindings bindings;
  // Resolved from runAction by SetBindings; while it is invalid, the keys always walk.
  ActionId run;
};
// Built on first use, so it doesn't depend on the order in which other files' statics are set up.
Table& T() {
  static Table t;
  return t;
}

// Axis names, interned for the whole run: an id never changes meaning.
std::vector<std::string>& AxisNames() {
  static std::vector<std::string> names;
  return names;
}

// Adds a name it hasn't seen, so even a lookup can grow the list. The id is the position in that
// list and also the index into State::axes, so entries must never be removed or reordered.
AxisId Intern(std::string_view name) {
  auto& names = AxisNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return AxisId{int16_t(i)};
  names.emplace_back(name);
  return AxisId{int16_t(names.size() - 1)};
}

// The key, mouse, pad and injected arrays are raw sources; held, down and up are derived from them
// by Refresh and indexed by action id. Any code that changes a source must call Refresh
// afterwards, or a short tap is lost.
struct State {
  std::array<bool, SDL_NUM_SCANCODES> keyHeld{};
  std::array<bool, SDL_NUM_SCANCODES> keyDown{};
  std::array<bool, kMouseButtons> mouseHeld{};  // captured clicks only
  std::array<bool, SDL_CONTROLLER_BUTTON_MAX> padHeld{};
  std::array<int16_t, SDL_CONTROLLER_AXIS_MAX> padAxis{};
  std::array<bool, kMaxInputActions> injected{};
  std::array<bool, kMaxInputActions> held{};
  std::array<bool, kMaxInputActions> down{};
  std::array<bool, kMaxInputActions> up{};

  std::string stickX = "Horizontal";
  std::string stickY = "Vertical";
  // Kept in step with the two names above, so comparing an axis with the stick's needs no string
  // work.
  AxisId stickXId = Intern("Horizontal");
  AxisId stickYId = Intern("Vertical");
  // Values held by SetAxis, by axis id; NaN: not held.
  std::vector<float> axes;

  // Degrees gathered this frame from the mouse, fingers and InjectLook. The pad's share isn't in
  // here; LookDelta adds it when read.
  glm::vec2 look{0.0f};
  bool captured = false;
  TouchLayout layout;

  std::vector<Touch> touches;
  std::vector<PointerEvent> events;
  // Means something only while stickHeld is true.
  int64_t stickFinger = 0;
  bool stickHeld = false;
  VirtualStickView stickView;
  bool mousePointerDown = false;
  int menuWheel = 0;            // this frame's ticks with the cursor free
  glm::vec2 mousePosition{0.0f};  // the free cursor
  std::function<bool(glm::vec2)> claimTest;

  // Owned here: each is closed when its device is removed, or by Reset.
  std::vector<SDL_GameController*> pads;
};

State& S() {
  static State s;
  return s;
}

// One source is enough, so letting go of one key while another still holds the action makes no
// release edge. A trigger at exactly the threshold doesn't count as pressed yet.
bool SourceHolds(const State& s, const ActionBinding& b, size_t index) {
  for (SDL_Scancode k : b.keys)
    if (k != SDL_SCANCODE_UNKNOWN && s.keyHeld[size_t(k)]) return true;
  if (b.mouse != MouseButton::None && s.mouseHeld[size_t(b.mouse)]) return true;
  if (b.pad != SDL_CONTROLLER_BUTTON_INVALID && s.padHeld[size_t(b.pad)]) return true;
  if (b.trigger == GamepadTrigger::Left && s.padAxis[SDL_CONTROLLER_AXIS_TRIGGERLEFT] > kTriggerPressThreshold)
    return true;
  if (b.trigger == GamepadTrigger::Right && s.padAxis[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] > kTriggerPressThreshold)
    return true;
  return s.injected[index];
}

// Turns source changes into held state and this frame's edges.
void Refresh() {
  State& s = S();
  const auto& actions = T().bindings.actions;
  for (size_t i = 0; i < actions.size(); ++i) {
    bool now = SourceHolds(s, actions[i], i);
    // Edges are only ever set here and stay until BeginFrame. A press and release within one frame
    // therefore leaves down and up both true with held false, and the tap is still seen.
    if (now && !s.held[i]) s.down[i] = true;
    if (!now && s.held[i]) s.up[i] = true;
    s.held[i] = now;
  }
}

// Only shortens, keeping the direction: (3, 4) with a limit of 1 becomes (0.6, 0.8).
glm::vec2 ClampLength(glm::vec2 v, float maxLen) {
  float l = glm::length(v);
  return l > maxLen && l > 0.0f ? v * (maxLen / l) : v;
}

glm::vec2 PadStick(int16_t rawX, int16_t rawY, float deadZone) {
  glm::vec2 v(float(rawX) / 32767.0f, -float(rawY) / 32767.0f);  // SDL's y grows downwards
  // The raw range reaches -32768, which would come out slightly beyond -1.
  v = glm::clamp(v, glm::vec2(-1.0f), glm::vec2(1.0f));
  float l = glm::length(v);
  // Also catches a centred stick when the dead zone is 0, which would otherwise divide by zero
  // below.
  if (l <= deadZone) return glm::vec2(0.0f);
  // Rescaled past the dead zone, so a light push still starts from zero.
  float scaled = std::min(1.0f, (l - deadZone) / (1.0f - deadZone));
  // With a dead zone of 0.15, a push of 0.575 comes out as 0.425 / 0.85 = 0.5. The dead zone must
  // stay below 1 for that division to make sense.
  return v * (scaled / l);
}

glm::vec2 KeyStick(const State& s) {
  glm::vec2 dir(0.0f);
  bool any[4] = {};  // right, left, forward, back: two keys of one direction count once
  for (const StickKeyBinding& k : T().bindings.stickKeys) {
    if (!s.keyHeld[size_t(k.key)]) continue;
    if (k.x > 0) any[0] = true;
    if (k.x < 0) any[1] = true;
    if (k.y > 0) any[2] = true;
    if (k.y < 0) any[3] = true;
  }
  // Opposite keys cancel each other out.
  dir.x = float(any[0]) - float(any[1]);
  dir.y = float(any[2]) - float(any[3]);
  // Normalizing a zero vector would give NaN.
  if (dir == glm::vec2(0.0f)) return dir;
  const InputBindings& b = T().bindings;
  const bool run = T().run.Valid() && s.held[size_t(T().run.index)];
  float mag = run ? b.keyboardRunMagnitude : b.keyboardWalkMagnitude;
  // Diagonals are no faster than straight lines: right and forward at the walking magnitude of 0.6
  // give about 0.42 on each axis.
  return glm::normalize(dir) * mag;
}

// The knob's offset from the centre as a fraction of the radius. A radius of zero, as on a screen
// without height, reads as no push.
glm::vec2 TouchStick(const State& s) {
  if (!s.stickHeld || s.stickView.radius <= 0.0f) return glm::vec2(0.0f);
  glm::vec2 d = (s.stickView.knob - s.stickView.centre) / s.stickView.radius;
  return ClampLength(glm::vec2(d.x, -d.y), 1.0f);  // screen y grows downwards
}

// Returns null for an axis that isn't held, so that a held 0 can be told apart from no value. The
// pointer is good only until axes is resized or cleared.
const float* InjectedAxis(const State& s, AxisId id) {
  if (!id.Valid() || size_t(id.index) >= s.axes.size() || std::isnan(s.axes[size_t(id.index)])) return nullptr;
  return &s.axes[size_t(id.index)];
}

// Skips finished touches, which stay in the list until the next BeginFrame, so an id that ended
// and began again in one frame finds the live entry. Adding a touch may invalidate the pointer.
Touch* FindTouchMut(int64_t id) {
  for (Touch& t : S().touches)
    if (t.id == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled) return &t;
  return nullptr;
}

// Centre and knob keep their last place; TouchStick reads zero because stickHeld is false.
void ReleaseStick() {
  State& s = S();
  s.stickHeld = false;
  s.stickView.active = false;
}

// The centre is set only on landing and stays put while the finger moves. A floating stick starts
// at zero under the finger, whereas a fixed one is pushed at once by the finger's offset. With a
// radius of 100 pixels, a finger 250 to the right leaves the knob 100 to the right, a full push.
void PlaceStick(glm::vec2 fingerPos, bool landing) {
  State& s = S();
  float radius = s.layout.joystickRadius * float(Screen::height);
  if (landing) {
    s.stickView.centre = s.layout.floatingJoystick
                             ? fingerPos
                             : s.layout.fixedCentre * glm::vec2(float(Screen::width), float(Screen::height));
  }
  s.stickView.radius = radius;
  s.stickView.knob = s.stickView.centre + ClampLength(fingerPos - s.stickView.centre, radius);
  s.stickView.active = true;
}

// The owner is settled on landing, and only ClaimTouch changes it later. The mouse goes to the UI
// without asking claimTest. One finger at a time has the stick, so a second one landing in its
// area turns the view instead.
void PointerBegan(int64_t id, glm::vec2 pos, bool mouse) {
  State& s = S();
  if (Touch* old = FindTouchMut(id)) {
    // A lost up event: end the old one first so nothing stays held.
    old->phase = TouchPhase::Cancelled;
    if (old->owner == TouchOwner::Joystick && s.stickHeld && s.stickFinger == id) ReleaseStick();
  }
  Touch t;
  t.id = id;
  t.phase = TouchPhase::Began;
  t.position = t.startPosition = pos;
  t.beganThisFrame = true;
  if (mouse || (s.claimTest && s.claimTest(pos))) {
    t.owner = TouchOwner::UI;
  } else if (!s.stickHeld && pos.x < s.layout.joystickAreaWidth * float(Screen::width)) {
    t.owner = TouchOwner::Joystick;
    s.stickHeld = true;
    s.stickFinger = id;
    PlaceStick(pos, true);
  } else {
    t.owner = TouchOwner::Look;
  }
  s.touches.push_back(t);
  s.events.push_back({id, TouchPhase::Began, pos, t.owner});
}

void PointerMoved(int64_t id, glm::vec2 pos) {
  State& s = S();
  Touch* t = FindTouchMut(id);
  if (!t) return;
  glm::vec2 d = pos - t->position;
  t->position = pos;
  // Adds up, because several moves can arrive within one frame.
  t->deltaPosition += d;
  // A touch that began this frame keeps the phase Began, so readers don't miss the landing.
  if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
  if (t->owner == TouchOwner::Joystick) {
    PlaceStick(pos, false);
  } else if (t->owner == TouchOwner::Look && Screen::height > 0) {
    // Scaled by the screen's height so a drag turns the view equally at any resolution: a tenth of
    // the height gives a tenth of lookDegreesPerScreenHeight.
    float k = s.layout.lookDegreesPerScreenHeight / float(Screen::height);
    s.look += glm::vec2(d.x, -d.y) * k;
  }
  s.events.push_back({id, TouchPhase::Moved, pos, t->owner});
}

// The entry stays in the list with its final phase, so the rest of the frame can still see the
// end; the next BeginFrame drops it.
void PointerEnded(int64_t id, glm::vec2 pos, TouchPhase phase) {
  State& s = S();
  Touch* t = FindTouchMut(id);
  if (!t) return;
  t->deltaPosition += pos - t->position;
  t->position = pos;
  t->phase = phase;
  if (t->owner == TouchOwner::Joystick && s.stickHeld && s.stickFinger == id) ReleaseStick();
  s.events.push_back({id, phase, pos, t->owner});
}

}  // namespace

// ---- frame -------------------------------------------------------------------------------

void Input::BeginFrame() {
  // Held state isn't touched: keys, buttons, injected actions, axes set by SetAxis and a held
  // stick all carry over from frame to frame.
  State& s = S();
  s.keyDown.fill(false);
  s.down.fill(false);
  s.up.fill(false);
  s.look = glm::vec2(0.0f);
  s.menuWheel = 0;
  s.events.clear();
  std::erase_if(s.touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
  });
  for (Touch& t : s.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = glm::vec2(0.0f);
    t.beganThisFrame = false;
  }
}

void Input::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // The system's auto-repeat isn't a new press.
      if (e.key.repeat) return;
      InjectKey(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
      return;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // SDL's copy of a finger
      // Only the position is scaled by dpiScale; the relative motion is passed on as SDL gives it.
      InjectMouseMotion(glm::vec2(float(e.motion.x), float(e.motion.y)) * Screen::dpiScale,
                        glm::vec2(float(e.motion.xrel), float(e.motion.yrel)));
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      MouseButton b = e.button.button == SDL_BUTTON_LEFT    ? MouseButton::Left
                      : e.button.button == SDL_BUTTON_RIGHT  ? MouseButton::Right
                      : e.button.button == SDL_BUTTON_MIDDLE ? MouseButton::Middle
                                                             : MouseButton::None;
      if (b == MouseButton::None) return;
      InjectMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN,
                        glm::vec2(float(e.button.x), float(e.button.y)) * Screen::dpiScale);
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0) return;
      const bool flipped = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED;
      // Only the direction counts, so one event is one tick however far the wheel turned. A y of 3
      // gives 1, and the same y with a flipped wheel gives -1.
      InjectMouseWheel((e.wheel.y > 0) != flipped ? 1 : -1);
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;  // SDL's copy of the mouse
      // SDL reports fingers as fractions of the window, while everything here works in pixels.
      glm::vec2 pos(e.tfinger.x * float(Screen::width), e.tfinger.y * float(Screen::height));
      TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                         : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                  : TouchPhase::Moved;
      InjectTouch(int64_t(e.tfinger.fingerId), phase, pos);
      return;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) S().pads.push_back(pad);
      return;
    case SDL_CONTROLLERDEVICEREMOVED: {
      State& s = S();
      for (size_t i = 0; i < s.pads.size(); ++i) {
        SDL_Joystick* j = SDL_GameControllerGetJoystick(s.pads[i]);
        // Here which is an instance id, whereas in the added event it is a device index, so the
        // pad has to be found through its joystick.
        if (j && SDL_JoystickInstanceID(j) == e.cdevice.which) {
          SDL_GameControllerClose(s.pads[i]);
          s.pads.erase(s.pads.begin() + std::ptrdiff_t(i));
          break;
        }
      }
      // A pulled pad must not leave a button or the stick stuck.
      s.padHeld.fill(false);
      // All open pads share these arrays, so the other pads' state is cleared as well until they
      // report a change.
      s.padAxis.fill(0);
      Refresh();
      return;
    }
    case SDL_CONTROLLERAXISMOTION:
      InjectGamepadAxis(SDL_GameControllerAxis(e.caxis.axis), e.caxis.value);
      return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      InjectGamepadButton(SDL_GameControllerButton(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
      return;
    case SDL_WINDOWEVENT:
      // Releases made while another window has the focus may not reach this one, which would leave
      // keys stuck.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAll();
      return;
    default:
      return;
  }
}

// The pads are closed first because the fresh State drops the only pointers to them. The bindings
// and the interned axis names live outside State and survive, so ids already handed out stay good.
void Input::Reset() {
  State& s = S();
  for (SDL_GameController* p : s.pads) SDL_GameControllerClose(p);
  s = State{};
  mouseDegreesPerPixel = 0.15f;
  gamepadLookDegreesPerSecond = 150.0f;
  gamepadDeadZone = 0.15f;
}

// Actions that were held get a normal release edge through Refresh, and live touches end as
// Cancelled with an event. Values held by SetAxis are left alone.
void Input::ReleaseAll() {
  State& s = S();
  s.keyHeld.fill(false);
  s.mouseHeld.fill(false);
  s.padHeld.fill(false);
  s.padAxis.fill(0);
  s.injected.fill(false);
  Refresh();
  for (Touch& t : s.touches)
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled) {
      t.phase = TouchPhase::Cancelled;
      s.events.push_back({t.id, TouchPhase::Cancelled, t.position, t.owner});
    }
  ReleaseStick();
  s.mousePointerDown = false;
}

// ---- joystick ----------------------------------------------------------------------------

void Input::SetBindings(InputBindings bindings) {
  if (bindings.actions.size() > size_t(kMaxInputActions)) {
    LogError("Input: " + std::to_string(bindings.actions.size()) + " actions; at most " +
             std::to_string(kMaxInputActions) + " are kept");
    // The state arrays have this fixed size, and an index past it would run outside them.
    bindings.actions.resize(size_t(kMaxInputActions));
  }
  Table& t = T();
  t.bindings = std::move(bindings);
  // Action searches the registered table, so this must come after the move.
  t.run = Action(t.bindings.runAction);
  State& s = S();
  // These are indexed by action id, and the same index may now mean another action. The raw
  // sources are kept, so a key still down gives its new action a fresh press edge in Refresh.
  s.injected.fill(false);
  s.held.fill(false);
  Refresh();
}

const InputBindings& Input::Bindings() { return T().bindings; }

// The first match wins if two actions share a name. An unknown or empty name gives the invalid id,
// which reads as never pressed.
ActionId Input::Action(std::string_view name) {
  const auto& actions = T().bindings.actions;
  if (name.empty()) return {};
  for (size_t i = 0; i < actions.size(); ++i)
    if (actions[i].name == name) return ActionId{int16_t(i)};
  return {};
}

// The view points into the table and is good only until the next SetBindings.
std::string_view Input::ActionName(ActionId id) {
  const auto& actions = T().bindings.actions;
  return id.Valid() && size_t(id.index) < actions.size() ? std::string_view(actions[size_t(id.index)].name)
                                                         : std::string_view{};
}

int Input::ActionCount() { return int(T().bindings.actions.size()); }

void Input::SetStickAxisNames(std::string_view xName, std::string_view yName) {
  S().stickX = std::string(xName);
  S().stickY = std::string(yName);
  S().stickXId = Intern(xName);
  S().stickYId = Intern(yName);
}

// Never fails: a new name gets an id that reads 0 until a value is set.
AxisId Input::Axis(std::string_view name) { return Intern(name); }

const std::string& Input::StickXName() { return S().stickX; }
const std::string& Input::StickYName() { return S().stickY; }

glm::vec2 Input::Stick() {
  const State& s = S();
  const float* ix = InjectedAxis(s, s.stickXId);
  const float* iy = InjectedAxis(s, s.stickYId);
  // Holding either stick axis takes over the whole stick, with the other counted as 0. Even a held
  // 0 wins, which keeps the stick still against touch, pad and keys.
  if (ix || iy) return ClampLength(glm::vec2(ix ? *ix : 0.0f, iy ? *iy : 0.0f), 1.0f);
  glm::vec2 best = TouchStick(s);
  glm::vec2 pad = PadStick(s.padAxis[SDL_CONTROLLER_AXIS_LEFTX], s.padAxis[SDL_CONTROLLER_AXIS_LEFTY], gamepadDeadZone);
  // The strongest source wins and nothing is added up. With touch at 0.3, pad at 0.5 and walking
  // keys at 0.6, the keys decide; a tie keeps the earlier one.
  if (glm::length(pad) > glm::length(best)) best = pad;
  glm::vec2 keys = KeyStick(s);
  if (glm::length(keys) > glm::length(best)) best = keys;
  return best;
}

float Input::GetAxis(AxisId axis) {
  const State& s = S();
  if (!axis.Valid()) return 0.0f;
  // The stick's two axes answer with the combined stick; other axes know only what SetAxis holds.
  if (axis == s.stickXId) return Stick().x;
  if (axis == s.stickYId) return Stick().y;
  const float* a = InjectedAxis(s, axis);
  return a ? *a : 0.0f;
}

const VirtualStickView& Input::VirtualStick() { return S().stickView; }

// The value stays until it is cleared or Reset, not just for one frame. Slots added on the way are
// filled with NaN, so setting id 4 first leaves ids 0 to 3 not held. A NaN passed in is stored as
// 0, because NaN would read as not held.
void Input::SetAxis(std::string_view name, float value) {
  State& s = S();
  const AxisId id = Intern(name);
  if (s.axes.size() <= size_t(id.index)) s.axes.resize(size_t(id.index) + 1, std::nanf(""));
  s.axes[size_t(id.index)] = std::clamp(std::isnan(value) ? 0.0f : value, -1.0f, 1.0f);
}

void Input::ClearAxis(std::string_view name) {
  State& s = S();
  const AxisId id = Intern(name);
  if (size_t(id.index) < s.axes.size()) s.axes[size_t(id.index)] = std::nanf("");
}

void Input::ClearAxes() { S().axes.clear(); }

// ---- look --------------------------------------------------------------------------------

glm::vec2 Input::LookDelta() {
  const State& s = S();
  glm::vec2 pad = PadStick(s.padAxis[SDL_CONTROLLER_AXIS_RIGHTX], s.padAxis[SDL_CONTROLLER_AXIS_RIGHTY], gamepadDeadZone);
  // The mouse and fingers are already in degrees, but the pad gives a rate and needs the frame's
  // time: a full push at 150 degrees per second over 1/60 s is 2.5 degrees. Reading changes
  // nothing, so it can be repeated within a frame.
  return s.look + pad * (gamepadLookDegreesPerSecond * Time::unscaledDeltaTime);
}

void Input::InjectLook(glm::vec2 degrees) { S().look += degrees; }

void Input::SetCursorCaptured(bool captured) {
  State& s = S();
  if (s.captured == captured) return;
  s.captured = captured;
  // Skipped without SDL's video system, so the captured state can also be used with no window.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
  if (captured) {
    // The menu pointer goes away; the mouse now turns the view.
    if (s.mousePointerDown) {
      const Touch* t = FindTouch(kMousePointerId);
      PointerEnded(kMousePointerId, t ? t->position : glm::vec2(0.0f), TouchPhase::Cancelled);
    }
    s.mousePointerDown = false;
  } else {
    // With the cursor free, a button release never reaches mouseHeld, so a click held at this
    // moment would stay stuck.
    s.mouseHeld.fill(false);
    Refresh();
  }
}

bool Input::CursorCaptured() { return S().captured; }

TouchLayout& Input::Layout() { return S().layout; }

// ---- buttons -----------------------------------------------------------------------------

namespace {
// Guards the array lookups against the default id and against ids left over from a longer table.
bool Known(ActionId b) { return b.Valid() && b.index < Input::ActionCount(); }
}  // namespace

bool Input::GetButton(ActionId b) { return Known(b) && S().held[size_t(b.index)]; }
bool Input::GetButtonDown(ActionId b) { return Known(b) && S().down[size_t(b.index)]; }
bool Input::GetButtonUp(ActionId b) { return Known(b) && S().up[size_t(b.index)]; }

// Holds the action until ReleaseButton, not for a single frame. It is one more source beside keys
// and pads, so releasing it makes no up edge while a key still holds the action.
void Input::PressButton(ActionId b) {
  if (!Known(b)) return;
  S().injected[size_t(b.index)] = true;
  Refresh();
}

void Input::ReleaseButton(ActionId b) {
  if (!Known(b)) return;
  S().injected[size_t(b.index)] = false;
  Refresh();
}

// ---- raw ---------------------------------------------------------------------------------

void Input::InjectKey(SDL_Scancode key, bool down) {
  if (key <= SDL_SCANCODE_UNKNOWN || key >= SDL_NUM_SCANCODES) return;
  State& s = S();
  // Compared before keyHeld is overwritten, so a second down without an up makes no new edge.
  if (down && !s.keyHeld[size_t(key)]) s.keyDown[size_t(key)] = true;
  s.keyHeld[size_t(key)] = down;
  Refresh();
}

bool Input::GetKey(SDL_Scancode key) {
  return key > SDL_SCANCODE_UNKNOWN && key < SDL_NUM_SCANCODES && S().keyHeld[size_t(key)];
}

bool Input::GetKeyDown(SDL_Scancode key) {
  return key > SDL_SCANCODE_UNKNOWN && key < SDL_NUM_SCANCODES && S().keyDown[size_t(key)];
}

// A captured mouse feeds the actions; a free one acts as a UI pointer. Presses and releases are
// paired through mousePointerDown, so a release after the pointer was cancelled by capturing does
// nothing.
void Input::InjectMouseButton(MouseButton button, bool down, glm::vec2 position) {
  State& s = S();
  if (button == MouseButton::None) return;
  if (s.captured) {
    s.mouseHeld[size_t(button)] = down;
    Refresh();
    return;
  }
  if (button != MouseButton::Left) return;  // menus take the primary button only
  s.mousePosition = position;
  if (down && !s.mousePointerDown) {
    s.mousePointerDown = true;
    PointerBegan(kMousePointerId, position, true);
  } else if (!down && s.mousePointerDown) {
    s.mousePointerDown = false;
    PointerEnded(kMousePointerId, position, TouchPhase::Ended);
  }
}

void Input::InjectMouseWheel(int ticks) {
  State& s = S();
  if (ticks == 0) return;
  if (!s.captured) {
    s.menuWheel += ticks;  // the menus scroll
    return;
  }
  const size_t b = size_t(ticks > 0 ? MouseButton::WheelUp : MouseButton::WheelDown);
  // A tick has no release of its own, so it is held and let go around two Refresh calls, leaving
  // both edges for this frame. Several ticks in one call still make one press.
  s.mouseHeld[b] = true;
  Refresh();
  s.mouseHeld[b] = false;
  Refresh();
}

void Input::InjectMouseMotion(glm::vec2 position, glm::vec2 deltaPixels) {
  State& s = S();
  if (s.captured) {
    // Up on the screen is negative, so y is turned round to make looking up positive. At 0.15
    // degrees per pixel, 100 pixels to the right turn the view by 15 degrees.
    s.look += glm::vec2(deltaPixels.x, -deltaPixels.y) * mouseDegreesPerPixel;
    return;
  }
  s.mousePosition = position;
  if (s.mousePointerDown) PointerMoved(kMousePointerId, position);
}

int Input::MenuWheelTicks() { return S().menuWheel; }

glm::vec2 Input::MousePosition() { return S().mousePosition; }

void Input::InjectGamepadButton(SDL_GameControllerButton button, bool down) {
  if (button <= SDL_CONTROLLER_BUTTON_INVALID || button >= SDL_CONTROLLER_BUTTON_MAX) return;
  S().padHeld[size_t(button)] = down;
  Refresh();
}

void Input::InjectGamepadAxis(SDL_GameControllerAxis axis, int16_t value) {
  if (axis <= SDL_CONTROLLER_AXIS_INVALID || axis >= SDL_CONTROLLER_AXIS_MAX) return;
  S().padAxis[size_t(axis)] = value;
  // Needed for axes too, because triggers count as buttons in SourceHolds.
  Refresh();
}

// ---- pointers ----------------------------------------------------------------------------

void Input::InjectTouch(int64_t id, TouchPhase phase, glm::vec2 position) {
  if (id == kMousePointerId) return;  // reserved for the mouse
  switch (phase) {
    case TouchPhase::Began: PointerBegan(id, position, false); break;
    case TouchPhase::Moved: PointerMoved(id, position); break;
    // Nothing to do: BeginFrame marks touches that haven't moved.
    case TouchPhase::Stationary: break;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled: PointerEnded(id, position, phase); break;
  }
}

// A view into the live list, so a new touch or the next BeginFrame may invalidate it.
std::span<const Touch> Input::Touches() { return S().touches; }

// Unlike FindTouchMut this also returns finished touches. New ones are added at the end, so the
// last match is the newest.
const Touch* Input::FindTouch(int64_t id) {
  const Touch* found = nullptr;
  for (const Touch& t : S().touches)
    if (t.id == id) found = &t;  // the latest one with this id
  return found;
}

std::span<const PointerEvent> Input::PointerEvents() { return S().events; }

// Hands a finger to the UI in mid-drag, letting go of the stick if it held it. Events already
// recorded this frame keep their old owner, and so does the look turn already made.
void Input::ClaimTouch(int64_t id) {
  State& s = S();
  Touch* t = FindTouchMut(id);
  if (!t || t->owner == TouchOwner::UI) return;
  if (t->owner == TouchOwner::Joystick && s.stickHeld && s.stickFinger == id) ReleaseStick();
  t->owner = TouchOwner::UI;
}

// Asked once for each landing finger, with its position in pixels; an empty function means no
// finger is claimed on landing.
void Input::SetClaimTest(std::function<bool(glm::vec2 position)> test) { S().claimTest = std::move(test); }

}  // namespace hw
