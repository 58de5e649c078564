#pragma once
// Class-level state declared once, with its reset value:
//
//   static inline hw::Static<bool> blockCrouch{"M_FPSController.blockCrouch", false};  // readable by name
//   static inline hw::Static<M_Inventory*> Instance{nullptr};
//
// Every Static goes back to its reset value when a scene unloads (World::UnloadScene calls
// Registry::ResetStatics), and test fixtures reset them all with the same call. A named one
// is also read by scripted play and state dumps under that name. State that must live for
// the whole run is a plain static, not a Static.
//
// A named Static of a pointer to a class is defined in the class's .cpp, where the pointee
// is complete (its name is read through the pointee's codec):
//
//   static hw::Static<HidePlace*> currentHidePlace;                         // the header
//   hw::Static<HidePlace*> AI_Enemy_Controller::currentHidePlace{"AI_Enemy_Controller.currentHidePlace", nullptr};
#include <functional>
#include <source_location>
#include <type_traits>
#include <utility>

#include "engine/scene/Registry.h"

namespace hw {

namespace detail {
template <class T> struct IsFunction : std::false_type {};
template <class R, class... A> struct IsFunction<std::function<R(A...)>> : std::true_type {};
}  // namespace detail

template <class T> class Static {
 public:
  explicit Static(T reset, std::source_location at = std::source_location::current())
      : value_(reset), reset_(std::move(reset)) {
    AddReset("", at);
  }
  Static(const char* name, T reset, std::source_location at = std::source_location::current())
      : value_(reset), reset_(std::move(reset)) {
    AddReset(name, at);
    Registry::Get().AddStatic({name, [this] { return FieldCodec<T>::Read(value_); }});
  }
  Static(const Static&) = delete;
  Static& operator=(const Static&) = delete;

  Static& operator=(const T& v) {
    value_ = v;
    return *this;
  }
  Static& operator=(T&& v) {
    value_ = std::move(v);
    return *this;
  }
  operator T&() { return value_; }
  operator const T&() const { return value_; }
  T& Get() { return value_; }
  const T& Get() const { return value_; }
  const T& ResetValue() const { return reset_; }
  void Reset() { value_ = reset_; }
  bool AtReset() const {
    if constexpr (detail::IsFunction<T>::value)
      return bool(value_) == bool(reset_);  // functions compare only by being set
    else
      return bool(value_ == reset_);
  }
  auto operator->() const
    requires std::is_pointer_v<T>
  {
    return value_;
  }
  explicit operator bool() const
    requires std::is_pointer_v<T>
  {
    return value_ != nullptr;
  }

 private:
  void AddReset(const char* name, const std::source_location& at) {
    StaticReset r;
    r.name = name;
    r.where = DeclaredAt(at.file_name(), at.line());
    r.reset = [this] { Reset(); };
    r.atReset = [this] { return AtReset(); };
    Registry::Get().AddReset(std::move(r));
  }
  T value_;
  T reset_;
};

}  // namespace hw
