// The game's actions and their keys, mouse buttons and pad buttons, registered with the
// engine's input before anything runs. The HUD's buttons and scripted play name these.
// Scancodes, so the keys sit in the same place on every keyboard layout.
#include "engine/input/Input.h"

namespace {

hw::InputBindings Table() {
  using hw::GamepadTrigger;
  using hw::MouseButton;
  constexpr SDL_Scancode kNone = SDL_SCANCODE_UNKNOWN;
  hw::InputBindings b;
  b.actions = {
      // Hold to peek through a key hole or to hide.
      {"Interact", {SDL_SCANCODE_E, kNone}, MouseButton::None, SDL_CONTROLLER_BUTTON_X, GamepadTrigger::None},
      {"GrabUse", {SDL_SCANCODE_F, kNone}, MouseButton::Left, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
       GamepadTrigger::Right},
      // Hold to charge.
      {"Throw", {SDL_SCANCODE_G, kNone}, MouseButton::Right, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, GamepadTrigger::Left},
      {"Jump", {SDL_SCANCODE_SPACE, kNone}, MouseButton::None, SDL_CONTROLLER_BUTTON_A, GamepadTrigger::None},
      {"Crouch", {SDL_SCANCODE_C, kNone}, MouseButton::None, SDL_CONTROLLER_BUTTON_B, GamepadTrigger::None},
      {"Pause", {SDL_SCANCODE_ESCAPE, kNone}, MouseButton::None, SDL_CONTROLLER_BUTTON_START, GamepadTrigger::None},
      {"Help", {SDL_SCANCODE_H, kNone}, MouseButton::None, SDL_CONTROLLER_BUTTON_BACK, GamepadTrigger::None},
      // Held with the movement keys: full stick instead of walking.
      {"Run", {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT}, MouseButton::None, SDL_CONTROLLER_BUTTON_LEFTSTICK,
       GamepadTrigger::None},
      // The developer overlay (the program toggles it).
      {"DevOverlay", {SDL_SCANCODE_F3, kNone}, MouseButton::None, SDL_CONTROLLER_BUTTON_INVALID, GamepadTrigger::None},
  };
  b.stickKeys = {
      {SDL_SCANCODE_W, 0, 1},     {SDL_SCANCODE_UP, 0, 1},    {SDL_SCANCODE_S, 0, -1},   {SDL_SCANCODE_DOWN, 0, -1},
      {SDL_SCANCODE_A, -1, 0},    {SDL_SCANCODE_LEFT, -1, 0}, {SDL_SCANCODE_D, 1, 0},    {SDL_SCANCODE_RIGHT, 1, 0},
  };
  // The player walks up to 0.6 of the stick and runs above it.
  b.runAction = "Run";
  b.keyboardWalkMagnitude = 0.6f;
  b.keyboardRunMagnitude = 1.0f;
  return b;
}

[[maybe_unused]] const bool kRegistered = [] {
  hw::Input::SetBindings(Table());
  return true;
}();

}  // namespace
