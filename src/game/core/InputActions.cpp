// The game's actions and their keys, mouse buttons and pad buttons, registered with the
// engine's input before anything runs. The HUD's buttons and scripted play name these.
// Scancodes, so the keys sit in the same place on every keyboard layout.
#include "engine/input/Input.h"
#include "engine/ui/UISystem.h"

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
      // The inventory's slots: 1-9 press the first nine slot buttons; the wheel and the
      // d-pad take the next or previous stored item in hand.
      {"Slot1", {SDL_SCANCODE_1, SDL_SCANCODE_KP_1}, MouseButton::None, SDL_CONTROLLER_BUTTON_INVALID, GamepadTrigger::None},
      {"Slot2", {SDL_SCANCODE_2, SDL_SCANCODE_KP_2}, MouseButton::None, SDL_CONTROLLER_BUTTON_INVALID, GamepadTrigger::None},
      {"Slot3", {SDL_SCANCODE_3, SDL_SCANCODE_KP_3}, MouseButton::None, SDL_CONTROLLER_BUTTON_INVALID, GamepadTrigger::None},
      {"Slot4", {SDL_SCANCODE_4, SDL_SCANCODE_KP_4}, MouseButton::None, SDL_CONTROLLER_BUTTON_INVALID, GamepadTrigger::None},
      {"Slot5", {SDL_SCANCODE_5, SDL_SCANCODE_KP_5}, MouseButton::None, SDL_CONTROLLER_BUTTON_INVALID, GamepadTrigger::None},
      {"Slot6", {SDL_SCANCODE_6, SDL_SCANCODE_KP_6}, MouseButton::None, SDL_CONTROLLER_BUTTON_INVALID, GamepadTrigger::None},
      {"Slot7", {SDL_SCANCODE_7, SDL_SCANCODE_KP_7}, MouseButton::None, SDL_CONTROLLER_BUTTON_INVALID, GamepadTrigger::None},
      {"Slot8", {SDL_SCANCODE_8, SDL_SCANCODE_KP_8}, MouseButton::None, SDL_CONTROLLER_BUTTON_INVALID, GamepadTrigger::None},
      {"Slot9", {SDL_SCANCODE_9, SDL_SCANCODE_KP_9}, MouseButton::None, SDL_CONTROLLER_BUTTON_INVALID, GamepadTrigger::None},
      {"SlotNext", {SDL_SCANCODE_RIGHTBRACKET, kNone}, MouseButton::WheelDown, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
       GamepadTrigger::None},
      {"SlotPrev", {SDL_SCANCODE_LEFTBRACKET, kNone}, MouseButton::WheelUp, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
       GamepadTrigger::None},
      // Menus (the cursor free): the arrows and the d-pad move between buttons, Enter and A press.
      {"UIUp", {SDL_SCANCODE_UP, kNone}, MouseButton::None, SDL_CONTROLLER_BUTTON_DPAD_UP, GamepadTrigger::None},
      {"UIDown", {SDL_SCANCODE_DOWN, kNone}, MouseButton::None, SDL_CONTROLLER_BUTTON_DPAD_DOWN, GamepadTrigger::None},
      {"UILeft", {SDL_SCANCODE_LEFT, kNone}, MouseButton::None, SDL_CONTROLLER_BUTTON_DPAD_LEFT, GamepadTrigger::None},
      {"UIRight", {SDL_SCANCODE_RIGHT, kNone}, MouseButton::None, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, GamepadTrigger::None},
      {"UISubmit", {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}, MouseButton::None, SDL_CONTROLLER_BUTTON_A,
       GamepadTrigger::None},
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
  hw::UISystem::SetNavigation({"UIUp", "UIDown", "UILeft", "UIRight", "UISubmit"});
  return true;
}();

}  // namespace
