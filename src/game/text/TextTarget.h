#pragma once
// Where a localized text goes on screen. The UI module's text component plugs in here
// once it exists, e.g. at start-up:
//
//   TextTarget::Install<hw::ui::Text>();   // T has SetText(const std::string&) or a `text` field
//
// Until then (and in tests) a localized text still keeps what it would show, and any
// component type with such a setter can stand in.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

struct TextTarget {
  using FindFn = hw::Component* (*)(const hw::GameObject* object);
  using SetFn = void (*)(hw::Component* text, const std::string& value);

  static inline FindFn find = nullptr;  // the UI text on an object, or null
  static inline SetFn set = nullptr;    // shows a string on a UI text

  template <class T> static void Install() {
    find = [](const hw::GameObject* g) -> hw::Component* { return g ? g->GetComponent<T>() : nullptr; };
    set = [](hw::Component* c, const std::string& value) {
      T* t = dynamic_cast<T*>(c);  // an authored reference may name another component
      if (!t) return;
      if constexpr (requires { t->SetText(value); })
        t->SetText(value);
      else
        t->text = value;
    };
  }
  static void Reset() {
    find = nullptr;
    set = nullptr;
  }
};
