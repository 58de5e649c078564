#pragma once
// A value in a range, dragged along its rectangle (left to right). Setting the value through
// SetValue raises onValueChanged when it changes; SetValueWithoutNotify does not.
// The fill and handle children, when given, are moved by anchors to show the value.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/InstanceList.h"
#include "engine/tasks/Event.h"
#include "engine/ui/UICall.h"
#include "engine/ui/UIElement.h"

namespace hw {

class Graphic;

class Slider : public UIElement {
 public:
  bool interactable = true;
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  float value = 0.0f;  // authored start value; change it with SetValue
  RectTransform* fillRect = nullptr;    // stretched from the left edge to the value
  RectTransform* handleRect = nullptr;  // placed at the value
  Graphic* targetGraphic = nullptr;     // tinted like a button (default: the handle's graphic)
  glm::vec4 normalColor{1.0f};
  glm::vec4 pressedColor{0.75f, 0.75f, 0.75f, 1.0f};
  glm::vec4 disabledColor{0.6f, 0.6f, 0.6f, 0.5f};

  Event<float> onValueChanged;
  std::vector<UICall> onValueChangedCalls;

  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float NormalizedValue() const;
  void SetNormalizedValue(float t);
  bool IsDragging() const { return holder_ != kNone; }

  // Pointer handling (the UI system calls these): the value follows the pointer.
  bool PointerDown(int64_t pointerId, glm::vec2 screen);
  void PointerMove(int64_t pointerId, glm::vec2 screen);
  void PointerUp(int64_t pointerId);
  // Places the fill and handle and tints the target (the UI system runs it before layout).
  void UpdateVisual();
  void OnEnable() override;
  void OnDisable() override;
  ~Slider() override;
  // Sliders that are enabled and active (an InstanceList: in it from OnEnable to OnDisable,
  // in no set order).
  static const std::vector<Slider*>& All();

  static constexpr int64_t kNone = INT64_MIN;

 private:
  static inline InstanceList<Slider> all_;
  InstanceSlot slot_;
  float Clamp(float v) const;
  float ScreenToNormalized(glm::vec2 screen) const;
  Graphic* Target() const;
  int64_t holder_ = kNone;
};

}  // namespace hw
