#pragma once
// Where a localized text goes on screen: by default the engine's UI text (hw::Text). Any
// component type with SetText(const std::string&) or a `text` field can stand in, e.g. in
// tests:
//
//   TextTarget::Install<FakeUiText>();
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"

struct TextTarget {
  using FindFn = hw::Component* (*)(const hw::GameObject* object);
  using SetFn = void (*)(hw::Component* text, const std::string& value);

  template <class T> static hw::Component* FindOf(const hw::GameObject* g) { return g ? g->GetComponent<T>() : nullptr; }
  template <class T> static void SetOf(hw::Component* c, const std::string& value) {
    T* t = dynamic_cast<T*>(c);  // an authored reference may name another component
    if (!t) return;
    if constexpr (requires { t->SetText(value); })
      t->SetText(value);
    else
      t->text = value;
  }

  static inline FindFn find = &FindOf<hw::Text>;  // the UI text on an object, or null
  static inline SetFn set = &SetOf<hw::Text>;     // shows a string on a UI text

  template <class T> static void Install() {
    find = &FindOf<T>;
    set = &SetOf<T>;
  }
  // Back to the engine's UI text.
  static void Reset() { Install<hw::Text>(); }
};
