#pragma once
// Logical buttons and the one table that binds keys, mouse buttons and gamepad buttons to
// them. The HUD and the player read buttons by these names; nothing else names a key.
#include <array>
#include <cstdint>
#include <string_view>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

namespace hw {

enum class InputAction : uint8_t {
  Interact,    // hold to peek through a key hole or to hide
  GrabUse,
  Throw,       // hold to charge
  Jump,
  Crouch,
  Pause,
  Help,
  Run,         // held with the movement keys: full stick instead of walking
  DevOverlay,  // the developer overlay
  Count
};
inline constexpr int kInputActionCount = int(InputAction::Count);

// Gamepad triggers are axes; a pull past this counts as a press.
inline constexpr int16_t kTriggerPressThreshold = 16384;

enum class MouseButton : uint8_t { None, Left, Right, Middle };
enum class GamepadTrigger : uint8_t { None, Left, Right };

struct ButtonBinding {
  InputAction button;
  std::string_view name;  // what the HUD and scripted play call it
  std::array<SDL_Scancode, 2> keys;  // SDL_SCANCODE_UNKNOWN = unused slot
  MouseButton mouse;                 // only while the cursor is captured (in play)
  SDL_GameControllerButton pad;      // SDL_CONTROLLER_BUTTON_INVALID = none
  GamepadTrigger trigger;
};

// Scancodes, so the keys sit in the same place on every keyboard layout.
inline constexpr std::array<ButtonBinding, kInputActionCount> kButtonBindings{{
    {InputAction::Interact, "Interact", {SDL_SCANCODE_E, SDL_SCANCODE_UNKNOWN}, MouseButton::None,
     SDL_CONTROLLER_BUTTON_X, GamepadTrigger::None},
    {InputAction::GrabUse, "GrabUse", {SDL_SCANCODE_F, SDL_SCANCODE_UNKNOWN}, MouseButton::Left,
     SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, GamepadTrigger::Right},
    {InputAction::Throw, "Throw", {SDL_SCANCODE_G, SDL_SCANCODE_UNKNOWN}, MouseButton::Right,
     SDL_CONTROLLER_BUTTON_LEFTSHOULDER, GamepadTrigger::Left},
    {InputAction::Jump, "Jump", {SDL_SCANCODE_SPACE, SDL_SCANCODE_UNKNOWN}, MouseButton::None,
     SDL_CONTROLLER_BUTTON_A, GamepadTrigger::None},
    {InputAction::Crouch, "Crouch", {SDL_SCANCODE_C, SDL_SCANCODE_UNKNOWN}, MouseButton::None,
     SDL_CONTROLLER_BUTTON_B, GamepadTrigger::None},
    {InputAction::Pause, "Pause", {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_UNKNOWN}, MouseButton::None,
     SDL_CONTROLLER_BUTTON_START, GamepadTrigger::None},
    {InputAction::Help, "Help", {SDL_SCANCODE_H, SDL_SCANCODE_UNKNOWN}, MouseButton::None,
     SDL_CONTROLLER_BUTTON_BACK, GamepadTrigger::None},
    {InputAction::Run, "Run", {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT}, MouseButton::None,
     SDL_CONTROLLER_BUTTON_LEFTSTICK, GamepadTrigger::None},
    {InputAction::DevOverlay, "DevOverlay", {SDL_SCANCODE_F3, SDL_SCANCODE_UNKNOWN}, MouseButton::None,
     SDL_CONTROLLER_BUTTON_INVALID, GamepadTrigger::None},
}};

// The movement keys: each direction has two keys.
struct StickKeyBinding {
  SDL_Scancode key;
  int8_t x;  // -1 left, +1 right
  int8_t y;  // -1 back, +1 forward
};
inline constexpr std::array<StickKeyBinding, 8> kStickKeyBindings{{
    {SDL_SCANCODE_W, 0, 1},
    {SDL_SCANCODE_UP, 0, 1},
    {SDL_SCANCODE_S, 0, -1},
    {SDL_SCANCODE_DOWN, 0, -1},
    {SDL_SCANCODE_A, -1, 0},
    {SDL_SCANCODE_LEFT, -1, 0},
    {SDL_SCANCODE_D, 1, 0},
    {SDL_SCANCODE_RIGHT, 1, 0},
}};

// Stick magnitude from the keys: walking, and running while Run is held. The player walks
// up to 0.6 and runs above it.
inline constexpr float kKeyboardWalkMagnitude = 0.6f;
inline constexpr float kKeyboardRunMagnitude = 1.0f;

// The button of a name; InputAction::Count when there is none.
constexpr InputAction ButtonFromName(std::string_view name) {
  for (const ButtonBinding& b : kButtonBindings)
    if (b.name == name) return b.button;
  return InputAction::Count;
}
constexpr std::string_view ButtonName(InputAction b) {
  return int(b) < kInputActionCount ? kButtonBindings[size_t(b)].name : std::string_view{};
}

}  // namespace hw
