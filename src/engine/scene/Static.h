#pragma once
// Class-level state declared once, with its reset value:
//
//   static inline hw::Static<bool> hiden{"M_FPSController.hiden", false};   // readable by name
//   static inline hw::Static<M_Inventory*> Instance{nullptr};
//
// Every Static goes back to its reset value when a scene unloads (World::UnloadScene calls
// Registry::ResetStatics), and test fixtures reset them all with the same call. A named one
// is also read by scripted play and state dumps under that name. State that must live for
// the whole run is a plain static, not a Static.
#include <type_traits>
#include <utility>

#include "engine/scene/Registry.h"

namespace hw {

template <class T> class Static {
 public:
  explicit Static(T reset) : value_(reset), reset_(std::move(reset)) { Register(nullptr); }
  Static(const char* name, T reset) : value_(reset), reset_(std::move(reset)) { Register(name); }
  Static(const Static&) = delete;
  Static& operator=(const Static&) = delete;

  Static& operator=(const T& v) {
    value_ = v;
    return *this;
  }
  operator T&() { return value_; }
  operator const T&() const { return value_; }
  T& Get() { return value_; }
  const T& Get() const { return value_; }
  const T& ResetValue() const { return reset_; }
  auto operator->() const
    requires std::is_pointer_v<T>
  {
    return value_;
  }
  explicit operator bool() const
    requires std::is_pointer_v<T> || std::is_same_v<T, bool>
  {
    return bool(value_);
  }

 private:
  void Register(const char* name) {
    StaticReset r;
    r.name = name ? name : "";
    r.reset = [this] { value_ = reset_; };
    r.atReset = [this] { return bool(value_ == reset_); };
    if constexpr (requires(const T& v) { FieldCodec<T>::Read(v); }) {
      if (name) Registry::Get().AddStatic({name, [this] { return FieldCodec<T>::Read(value_); }});
    }
    Registry::Get().AddReset(std::move(r));
  }
  T value_;
  T reset_;
};

}  // namespace hw
