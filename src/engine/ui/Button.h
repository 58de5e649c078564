#pragma once
// A pressable element: pointer down, pointer up and click, from a finger, the mouse, a key
// bound to a logical action, or code.
//
// Rules, whatever drives it:
// - while not interactable it is greyed (disabledColor / disabledSprite) and refuses presses;
// - every pointer down is matched by exactly one pointer up, even if the button stops being
//   interactable or is hidden meanwhile (so "held" flags of game code always clear);
// - a click follows the pointer up when the pointer is released over the button and the
//   button is still interactable (a key press always releases "over" it);
// - each finger presses its own button, so several buttons can be held at once; a second
//   finger on a button that is already held is taken but ignored.
// Handlers run in this order: the C++ event, then the calls bound in the scene file.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/InstanceList.h"
#include "engine/tasks/Event.h"
#include "engine/ui/UICall.h"
#include "engine/ui/UIElement.h"

namespace hw {

class Graphic;
struct Sprite;

class Button : public UIElement {
 public:
  static constexpr int64_t kNoPointer = INT64_MIN;
  static constexpr int64_t kKeyPointer = -1000;   // the action key bound by keyAction
  static constexpr int64_t kCodePointer = -1001;  // Press/Release from code
  static constexpr int64_t kNavPointer = -1002;   // the UI's navigation press on the focus

  bool interactable = true;
  Graphic* targetGraphic = nullptr;  // tinted; default: the graphic on the same object
  glm::vec4 normalColor{1.0f};
  glm::vec4 pressedColor{0.75f, 0.75f, 0.75f, 1.0f};
  glm::vec4 disabledColor{0.6f, 0.6f, 0.6f, 0.5f};
  Sprite* pressedSprite = nullptr;   // optional picture swaps
  Sprite* disabledSprite = nullptr;
  // An action of the game's input table (Input::SetBindings) whose key presses this button.
  std::string keyAction;

  Event<> onClick;
  Event<> onPointerDown;
  Event<> onPointerUp;
  std::vector<UICall> onClickCalls, onPointerDownCalls, onPointerUpCalls;

  void SetInteractable(bool on) { interactable = on; }
  bool IsPressed() const { return holder_ != kNoPointer; }
  int64_t HeldBy() const { return holder_; }

  // Pointer down by a pointer id; false when refused (not interactable, inactive, or held).
  bool Press(int64_t pointerId = kCodePointer);
  // Pointer up for the pointer that pressed it; a click follows when `over` and interactable.
  void Release(int64_t pointerId = kCodePointer, bool over = true);
  // A press and release at once.
  bool Tap();
  // By name, for scripted play ("Tap", "Press", "Release"): a press held by code.
  void TapNow() { Tap(); }
  void PressNow() { Press(kCodePointer); }
  void ReleaseNow() { Release(kCodePointer, true); }

  Graphic* Target() const;
  // Applies the tint and picture of the current state to the target graphic.
  void UpdateVisual();

  void OnDisable() override;
  void OnEnable() override;
  ~Button() override;
  // Buttons that are enabled and active (an InstanceList: in it from OnEnable to OnDisable,
  // in no set order).
  static const std::vector<Button*>& All();

 private:
  static inline InstanceList<Button> all_;
  InstanceSlot slot_;
  int64_t holder_ = kNoPointer;
};

}  // namespace hw
