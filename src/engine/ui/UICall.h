#pragma once
// A method of a component on a scene object, called by name: how scene files bind button
// and slider events to game code.
//
//   onPointerDownCalls [@"HUD":M_UIElementsController JumpButtonDown, @"HUD":Foo Bar]
//
// The method must be registered with .Method("Name", ...) on its component type. The check
// that the type and method exist happens when the scene binds; the component is found when
// the call is first made.
#include <string>
#include <vector>

#include "engine/scene/Registry.h"

namespace hw {

struct UICall {
  GameObject* target = nullptr;
  std::string component;
  std::string method;
  void Invoke() const;
};

void InvokeAll(const std::vector<UICall>& calls);

template <> struct FieldCodec<UICall> {
  static bool Bind(UICall& out, const SceneValue& v, BindContext& ctx, std::string& err);
  static StateValue Read(const UICall& c);
};

}  // namespace hw
