#pragma once
// Logical buttons ("actions") and what binds keys, mouse buttons and gamepad buttons to them.
// The engine knows no action by name: the game registers its table once (Input::SetBindings)
// and everything else resolves an action's id from its name, once, and reads it by id.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

namespace hw {

// An action's index in the registered table; the default is no action (never pressed).
struct ActionId {
  int16_t index = -1;
  constexpr bool Valid() const { return index >= 0; }
  friend constexpr bool operator==(ActionId, ActionId) = default;
};

// At most this many actions, so the per-frame state is fixed arrays.
inline constexpr int kMaxInputActions = 32;

// Gamepad triggers are axes; a pull past this counts as a press.
inline constexpr int16_t kTriggerPressThreshold = 16384;

// The wheel's ticks count as a press and release within one frame.
enum class MouseButton : uint8_t { None, Left, Right, Middle, WheelUp, WheelDown };
enum class GamepadTrigger : uint8_t { None, Left, Right };

struct ActionBinding {
  std::string name;  // what the HUD and scripted play call it
  std::array<SDL_Scancode, 2> keys{SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN};  // UNKNOWN: unused
  MouseButton mouse = MouseButton::None;                     // only while the cursor is captured
  SDL_GameControllerButton pad = SDL_CONTROLLER_BUTTON_INVALID;  // INVALID: none
  GamepadTrigger trigger = GamepadTrigger::None;
};

// A movement key: each of the stick's directions may have several.
struct StickKeyBinding {
  SDL_Scancode key;
  int8_t x;  // -1 left, +1 right
  int8_t y;  // -1 back, +1 forward
};

struct InputBindings {
  std::vector<ActionBinding> actions;  // in id order
  std::vector<StickKeyBinding> stickKeys;
  // Stick magnitude from the keys: walking, and running while runAction is held.
  std::string runAction;  // empty: the keys always walk
  float keyboardWalkMagnitude = 0.6f;
  float keyboardRunMagnitude = 1.0f;
};

}  // namespace hw
