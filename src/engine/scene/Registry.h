#pragma once
// The component registry: type names to classes, authored fields bound by name, exposed
// fields read by name (scripted play, state dumps), and methods and tasks callable by name.
//
//   HW_COMPONENT(DoorController) {
//     t.Field("openAngle", &DoorController::openAngle)      // authored and exposed
//      .Expose("isOpen", &DoorController::isOpen)           // exposed only
//      .Method("CloseDoor", &DoorController::CloseDoor)     // Invoke("CloseDoor", 1)
//      .TaskMethod("OpenDoorCor", &DoorController::OpenDoorCor)
//      .Method("Lock", &DoorController::Lock);              // void Lock(const std::string&)
//   }
//
// A method may take string, int, float and bool parameters; those are called by scripted
// play with their arguments spelt as words ("call Door/DoorController.Lock SilverKey").
//
// Class-level state is a hw::Static (Static.h): declared with its reset value, it registers
// its own name and reset. RegisterStatic names a plain static kept for the whole run.
//
// A field's C++ type must have a FieldCodec; modules add codecs for their asset types.
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Curve.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Value.h"
#include "engine/tasks/Task.h"

namespace hw {

class GameObject;
class Transform;
template <class T> class TypeBuilder;

// Resolves references while a scene is bound. Errors are messages; the loader adds the place.
class BindContext {
 public:
  virtual ~BindContext() = default;
  virtual GameObject* ResolveObject(const std::string& path, std::string& err) = 0;
  virtual std::string AssetPath(const std::string& relative) = 0;  // under the data folder
};

// ---- enum names ---------------------------------------------------------------------------
class EnumRegistry {
 public:
  using Names = std::vector<std::pair<std::string, int>>;
  template <class E> static void Register(Names names) { Map()[std::type_index(typeid(E))] = std::move(names); }
  template <class E> static const Names* Get() {
    auto it = Map().find(std::type_index(typeid(E)));
    return it == Map().end() ? nullptr : &it->second;
  }

 private:
  static std::unordered_map<std::type_index, Names>& Map();
};

// ---- codecs -------------------------------------------------------------------------------
template <class T, class Enable = void> struct FieldCodec;  // Bind(out, value, ctx, err), Read(value)

namespace detail {
bool Numbers(const SceneValue& v, double* out, size_t n, std::string& err);
bool ColorValue(const SceneValue& v, glm::vec4& out, std::string& err);
bool ObjectRef(const SceneValue& v, BindContext& ctx, GameObject*& out, std::string& err);
std::string RefPath(const GameObject* g);
std::string RangeText(double lo, double hi);
}  // namespace detail

template <class T> struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static bool Bind(T& out, const SceneValue& v, BindContext&, std::string& err) {
    double d;
    if (!detail::Numbers(v, &d, 1, err)) return false;
    if constexpr (std::is_integral_v<T>) {
      // Converting a number the type cannot hold is undefined; refuse it instead.
      // [min, 2^digits): exact bounds in double, also for 64-bit types.
      const double end = std::ldexp(1.0, std::numeric_limits<T>::digits);
      if (d != std::trunc(d) || d < double(std::numeric_limits<T>::min()) || d >= end) {
        err = "expected a whole number " + std::to_string(std::numeric_limits<T>::min()) + ".." +
              std::to_string(std::numeric_limits<T>::max()) + ", got " + v.Describe();
        return false;
      }
    }
    out = static_cast<T>(d);
    return true;
  }
  static StateValue Read(const T& v) { return StateValue::Number(double(v)); }
};

template <> struct FieldCodec<bool> {
  static bool Bind(bool& out, const SceneValue& v, BindContext&, std::string& err);
  static StateValue Read(const bool& v) { return StateValue::Bool(v); }
};

template <> struct FieldCodec<std::string> {
  static bool Bind(std::string& out, const SceneValue& v, BindContext&, std::string& err);
  static StateValue Read(const std::string& v) { return StateValue::String(v); }
};

template <int N> struct VecCodec {
  using V = glm::vec<N, float, glm::defaultp>;
  static bool Bind(V& out, const SceneValue& v, BindContext&, std::string& err) {
    double d[4];
    if (!detail::Numbers(v, d, N, err)) return false;
    for (int i = 0; i < N; ++i) out[i] = float(d[i]);
    return true;
  }
  static StateValue Read(const V& v) {
    std::vector<double> c;
    for (int i = 0; i < N; ++i) c.push_back(v[i]);
    return StateValue::Vector(std::move(c));
  }
};
template <> struct FieldCodec<glm::vec2> : VecCodec<2> {};
template <> struct FieldCodec<glm::vec3> : VecCodec<3> {};
// vec4 fields are colours: four numbers 0..1 or "#rrggbb[aa]".
template <> struct FieldCodec<glm::vec4> {
  static bool Bind(glm::vec4& out, const SceneValue& v, BindContext&, std::string& err) {
    return detail::ColorValue(v, out, err);
  }
  static StateValue Read(const glm::vec4& v) { return VecCodec<4>::Read(v); }
};
// Rotations are authored as Euler angles in degrees.
template <> struct FieldCodec<glm::quat> {
  static bool Bind(glm::quat& out, const SceneValue& v, BindContext&, std::string& err);
  static StateValue Read(const glm::quat& q);
};

template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static bool Bind(E& out, const SceneValue& v, BindContext&, std::string& err) {
    const auto* names = EnumRegistry::Get<E>();
    if (v.isList || v.atoms.size() != 1) {
      err = "expected one enum name, got " + v.Describe();
      return false;
    }
    const SceneAtom& a = v.atoms[0];
    if (names && (a.kind == SceneAtom::Kind::Ident || a.kind == SceneAtom::Kind::String)) {
      for (auto& [n, val] : *names)
        if (n == a.text) {
          out = static_cast<E>(val);
          return true;
        }
      std::string list;
      for (auto& [n, val] : *names) list += (list.empty() ? "" : ", ") + n;
      err = "unknown enum value '" + a.text + "' (one of: " + list + ")";
      return false;
    }
    if (a.kind == SceneAtom::Kind::Number && !names && a.number == std::trunc(a.number) &&
        std::fabs(a.number) <= 1e9) {
      out = static_cast<E>(int(a.number));
      return true;
    }
    err = "expected an enum name, got " + v.Describe();
    return false;
  }
  static StateValue Read(const E& v) {
    int val = int(v);
    if (const auto* names = EnumRegistry::Get<E>())
      for (auto& [n, x] : *names)
        if (x == val) return StateValue::Enum(n, val);
    return StateValue::Enum(std::to_string(val), val);
  }
};

template <> struct FieldCodec<Curve> {
  static bool Bind(Curve& out, const SceneValue& v, BindContext&, std::string& err);
  static StateValue Read(const Curve& c);
};
template <> struct FieldCodec<Gradient> {
  static bool Bind(Gradient& out, const SceneValue& v, BindContext&, std::string& err);
  static StateValue Read(const Gradient& g);
};

template <> struct FieldCodec<GameObject*> {
  static bool Bind(GameObject*& out, const SceneValue& v, BindContext& ctx, std::string& err) {
    return detail::ObjectRef(v, ctx, out, err);
  }
  static StateValue Read(GameObject* const& g) {
    return g ? StateValue::String(detail::RefPath(g)) : StateValue::Null();
  }
};
template <> struct FieldCodec<Transform*> {
  static bool Bind(Transform*& out, const SceneValue& v, BindContext& ctx, std::string& err);
  static StateValue Read(Transform* const& t);
};
template <class C> struct FieldCodec<C*, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static bool Bind(C*& out, const SceneValue& v, BindContext& ctx, std::string& err) {
    GameObject* g = nullptr;
    if (!detail::ObjectRef(v, ctx, g, err)) return false;
    if (!g) {
      out = nullptr;
      return true;
    }
    std::string_view want = v.atoms.empty() ? std::string_view{} : std::string_view(v.atoms[0].component);
    out = nullptr;
    for (auto& c : g->Components()) {
      if (!want.empty() && c->TypeName() != want) continue;
      if (auto* t = dynamic_cast<C*>(c.get())) {
        out = t;
        break;
      }
    }
    if (!out) {
      err = "object '" + detail::RefPath(g) + "' has no component of the field's type";
      return false;
    }
    return true;
  }
  static StateValue Read(C* const& c) {
    return c ? StateValue::String(detail::RefPath(c->gameObject)) : StateValue::Null();
  }
};

template <class T> struct FieldCodec<std::vector<T>> {
  static bool Bind(std::vector<T>& out, const SceneValue& v, BindContext& ctx, std::string& err) {
    if (!v.isList) {
      err = "expected a list [a, b, ...], got " + v.Describe();
      return false;
    }
    std::vector<T> tmp;
    tmp.reserve(v.items.size());
    for (size_t i = 0; i < v.items.size(); ++i) {
      T x{};
      if (!FieldCodec<T>::Bind(x, v.items[i], ctx, err)) {
        err = "item " + std::to_string(i) + ": " + err;
        return false;
      }
      tmp.push_back(std::move(x));
    }
    out = std::move(tmp);
    return true;
  }
  static StateValue Read(const std::vector<T>& xs) {
    StateValue s;
    s.kind = StateValue::Kind::List;
    for (const T& x : xs) s.list.push_back(FieldCodec<T>::Read(x));
    return s;
  }
};

// ---- records ------------------------------------------------------------------------------
// A plain record authored inside a component's field, "{ name value, name value }", alone or in
// lists ("[{...}, {...}]", nesting lists of records of their own). The record class describes
// its fields once, like a component:
//
//   struct HintPoint {
//     hw::GameObject* hintPointObject = nullptr;
//     hw::Image* questHintImage = nullptr;   // made at run time
//     static void DescribeRecord(hw::RecordBuilder<HintPoint>& r) {
//       r.Field("hintPointObject", &HintPoint::hintPointObject).Expose("questHintImage", &HintPoint::questHintImage);
//     }
//   };
//
// Fields left out keep the record's own defaults; an unknown or run-time field, or one given
// twice, fails the load with the field's name.
template <class R> class RecordBuilder {
 public:
  struct Entry {
    std::string name;
    bool authored = true;
    std::function<bool(R&, const SceneValue&, BindContext&, std::string&)> bind;
    std::function<StateValue(const R&)> read;
  };
  template <class F> RecordBuilder& Field(const char* name, F R::*member, bool authored = true) {
    Entry e;
    e.name = name;
    e.authored = authored;
    e.bind = [member](R& r, const SceneValue& v, BindContext& ctx, std::string& err) {
      return FieldCodec<F>::Bind(r.*member, v, ctx, err);
    };
    e.read = [member](const R& r) { return FieldCodec<F>::Read(r.*member); };
    entries.push_back(std::move(e));
    return *this;
  }
  // Read out (scripted play, dumps), never authored.
  template <class F> RecordBuilder& Expose(const char* name, F R::*member) { return Field(name, member, false); }

  std::vector<Entry> entries;
};

template <class R>
concept SceneRecord = std::is_class_v<R> && requires(RecordBuilder<R>& b) { R::DescribeRecord(b); };

template <class R> struct FieldCodec<R, std::enable_if_t<SceneRecord<R>>> {
  static const std::vector<typename RecordBuilder<R>::Entry>& Entries() {
    static const std::vector<typename RecordBuilder<R>::Entry> entries = [] {
      RecordBuilder<R> b;
      R::DescribeRecord(b);
      return std::move(b.entries);
    }();
    return entries;
  }
  static bool Bind(R& out, const SceneValue& v, BindContext& ctx, std::string& err) {
    if (!v.isRecord) {
      err = "expected a record { field value, ... }, got " + v.Describe();
      return false;
    }
    R tmp{};
    for (size_t i = 0; i < v.items.size(); ++i) {
      const std::string& name = v.fieldNames[i];
      const typename RecordBuilder<R>::Entry* e = nullptr;
      for (const auto& x : Entries())
        if (x.name == name) e = &x;
      if (!e || !e->authored) {
        std::string list;
        for (const auto& x : Entries())
          if (x.authored) list += (list.empty() ? "" : ", ") + x.name;
        err = (e ? "field '" + name + "' is set at run time, not authored" : "no such field '" + name + "'") +
              " (fields: " + list + ")";
        return false;
      }
      if (!e->bind(tmp, v.items[i], ctx, err)) {
        err = "field '" + name + "': " + err;
        return false;
      }
    }
    out = std::move(tmp);
    return true;
  }
  static StateValue Read(const R& r) {
    StateValue s;
    s.kind = StateValue::Kind::List;
    for (const auto& e : Entries()) {
      s.names.push_back(e.name);
      s.list.push_back(e.read(r));
    }
    return s;
  }
};

// ---- component types ----------------------------------------------------------------------
struct FieldInfo {
  std::string name;
  bool authored = true;
  std::function<bool(Component*, const SceneValue&, BindContext&, std::string&)> bind;
  std::function<StateValue(const Component*)> read;
};

struct ComponentType {
  struct Method {
    std::string name;
    std::function<void(Component*)> call;
  };
  struct TaskMethod {
    std::string name;
    std::function<Task(Component*)> start;
  };
  // A method with parameters, called with its arguments spelt as words; false and a message
  // when one does not parse or their number is wrong.
  struct ArgMethod {
    std::string name;
    size_t arity = 0;
    std::function<bool(Component*, const std::vector<std::string>&, std::string&)> call;
  };
  std::string name;
  const std::type_info* type = nullptr;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<Method> methods;
  std::vector<TaskMethod> tasks;
  std::vector<ArgMethod> argMethods;
  uint8_t frameHooks = kEveryFrameHook;  // FrameHookBit of each hook the class overrides

  const FieldInfo* FindField(std::string_view n) const;
  const Method* FindMethod(std::string_view n) const;
  const TaskMethod* FindTask(std::string_view n) const;
  const ArgMethod* FindArgMethod(std::string_view n) const;
  static void SetType(Component* c, const ComponentType* t) { c->type_ = t; }
};

struct StaticField {
  std::string name;  // "Class.field"
  std::function<StateValue()> read;
};

// The reset of one class-level field (see Static.h).
struct StaticReset {
  std::string name;   // "Class.field", or empty for an unnamed one
  std::string where;  // its declaration, "src/game/.../X.h:12", to name an unnamed one
  std::function<void()> reset;
  std::function<bool()> atReset;
};

// "file:line" from the source root on ("src/...", "tests/..."), for StaticReset::where.
std::string DeclaredAt(const char* file, unsigned line);

// A static event raisable by name ("AI_Enemy_Controller.catchUPEvent"), for scripted play.
struct NamedEvent {
  std::string name;
  std::function<void()> raise;
};

class Registry {
 public:
  static Registry& Get();
  ComponentType& Add(std::string name, const std::type_info& type, std::function<std::unique_ptr<Component>()> make);
  const ComponentType* Find(std::string_view name) const;
  const ComponentType* Find(const std::type_info& type) const;
  void AddStatic(StaticField f);
  const StaticField* FindStatic(std::string_view name) const;
  const std::map<std::string, StaticField, std::less<>>& Statics() const { return statics_; }
  // Named state that is not a field ("quests.active"): read by scripted play and dumps.
  void AddQuery(StaticField q);
  const StaticField* FindQuery(std::string_view name) const;
  // Class-level state (Static.h): every registered field back to its reset value.
  void AddReset(StaticReset r) { resets_.push_back(std::move(r)); }
  void ResetStatics() {
    for (auto& r : resets_) r.reset();
  }
  const std::vector<StaticReset>& Resets() const { return resets_; }
  void AddEvent(NamedEvent e);
  const NamedEvent* FindEvent(std::string_view name) const;
  const std::map<std::string, std::unique_ptr<ComponentType>, std::less<>>& Types() const { return types_; }

  template <class T> static bool Define(const char* name, void (*describe)(TypeBuilder<T>&));

 private:
  std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> types_;
  std::unordered_map<std::type_index, ComponentType*> byType_;
  std::map<std::string, StaticField, std::less<>> statics_;
  std::map<std::string, StaticField, std::less<>> queries_;
  std::map<std::string, NamedEvent, std::less<>> events_;
  std::vector<StaticReset> resets_;
};

namespace detail {
// True while the hook that T names is still Component's own (T inherits the empty default).
// A hook that T hides from the registry (declared private) counts as overridden.
template <class T>
constexpr bool kInheritsFixedUpdate = requires { requires std::is_same_v<decltype(&T::OnFixedUpdate), void (Component::*)()>; };
template <class T>
constexpr bool kInheritsUpdate = requires { requires std::is_same_v<decltype(&T::OnUpdate), void (Component::*)()>; };
template <class T>
constexpr bool kInheritsLateUpdate = requires { requires std::is_same_v<decltype(&T::OnLateUpdate), void (Component::*)()>; };
template <class T>
constexpr bool kInheritsTriggerStay =
    requires { requires std::is_same_v<decltype(&T::OnTriggerStay), void (Component::*)(Collider*)>; };
}  // namespace detail

// The per-frame hooks class T overrides, as FrameHookBit flags.
template <class T> constexpr uint8_t FrameHooksOf() {
  uint8_t m = 0;
  if (!detail::kInheritsFixedUpdate<T>) m |= FrameHookBit(FrameHook::FixedUpdate);
  if (!detail::kInheritsUpdate<T>) m |= FrameHookBit(FrameHook::Update);
  if (!detail::kInheritsLateUpdate<T>) m |= FrameHookBit(FrameHook::LateUpdate);
  if (!detail::kInheritsTriggerStay<T>) m |= FrameHookBit(FrameHook::TriggerStay);
  return m;
}

// One scripted-play argument word to a method parameter; false and a message when it does not
// parse. Bools are "true"/"false" in any case.
bool ParseWord(const std::string& word, std::string& out, std::string& err);
// A view of the word itself: the words outlive the call they are parsed for.
bool ParseWord(const std::string& word, std::string_view& out, std::string& err);
bool ParseWord(const std::string& word, int& out, std::string& err);
bool ParseWord(const std::string& word, float& out, std::string& err);
bool ParseWord(const std::string& word, bool& out, std::string& err);

template <class T> class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& t) : t_(t) { t.frameHooks = FrameHooksOf<T>(); }

  // Members may be declared on a base class of T.
  template <class F, class B>
    requires std::is_base_of_v<B, T>
  TypeBuilder& Field(const char* name, F B::*member, bool authored = true) {
    FieldInfo f;
    f.name = name;
    f.authored = authored;
    f.bind = [member](Component* c, const SceneValue& v, BindContext& ctx, std::string& err) {
      return FieldCodec<F>::Bind(static_cast<T*>(c)->*member, v, ctx, err);
    };
    f.read = [member](const Component* c) { return FieldCodec<F>::Read(static_cast<const T*>(c)->*member); };
    t_.fields.push_back(std::move(f));
    return *this;
  }
  // Bounds the authored numbers of the field added last (counts that size allocations).
  TypeBuilder& Range(double lo, double hi) {
    FieldInfo& f = t_.fields.back();
    f.bind = [lo, hi, bind = std::move(f.bind)](Component* c, const SceneValue& v, BindContext& ctx, std::string& err) {
      for (const SceneAtom& a : v.atoms)
        if (a.kind == SceneAtom::Kind::Number && (a.number < lo || a.number > hi)) {
          err = "expected " + detail::RangeText(lo, hi) + ", got " + v.Describe();
          return false;
        }
      return bind(c, v, ctx, err);
    };
    return *this;
  }
  // Readable by scripted play and dumps, not authored.
  template <class F, class B>
    requires std::is_base_of_v<B, T>
  TypeBuilder& Expose(const char* name, F B::*member) {
    return Field(name, member, false);
  }
  template <class G> TypeBuilder& ExposeGetter(const char* name, G getter) {
    FieldInfo f;
    f.name = name;
    f.authored = false;
    f.read = [getter](const Component* c) {
      auto v = getter(*static_cast<const T*>(c));
      return FieldCodec<std::decay_t<decltype(v)>>::Read(v);
    };
    t_.fields.push_back(std::move(f));
    return *this;
  }
  template <class B>
    requires std::is_base_of_v<B, T>
  TypeBuilder& Method(const char* name, void (B::*m)()) {
    t_.methods.push_back({name, [m](Component* c) { (static_cast<T*>(c)->*m)(); }});
    return *this;
  }
  template <class B, class... A>
    requires std::is_base_of_v<B, T> && (sizeof...(A) > 0)
  TypeBuilder& Method(const char* name, void (B::*m)(A...)) {
    t_.argMethods.push_back({name, sizeof...(A),
                             [m](Component* c, const std::vector<std::string>& words, std::string& err) {
                               if (words.size() != sizeof...(A)) {
                                 err = "takes " + std::to_string(sizeof...(A)) + " argument(s), got " +
                                       std::to_string(words.size());
                                 return false;
                               }
                               return CallWithWords<A...>(static_cast<T*>(c), m, words, err,
                                                          std::index_sequence_for<A...>{});
                             }});
    return *this;
  }
  template <class B>
    requires std::is_base_of_v<B, T>
  TypeBuilder& TaskMethod(const char* name, Task (B::*m)()) {
    t_.tasks.push_back({name, [m](Component* c) { return (static_cast<T*>(c)->*m)(); }});
    return *this;
  }

 private:
  template <class... A, class M, size_t... I>
  static bool CallWithWords(T* obj, M m, const std::vector<std::string>& words, std::string& err,
                            std::index_sequence<I...>) {
    std::tuple<std::decay_t<A>...> args;
    bool ok = (ParseWord(words[I], std::get<I>(args), err) && ...);
    if (ok) (obj->*m)(std::get<I>(args)...);
    return ok;
  }

  ComponentType& t_;
};

template <class T> bool Registry::Define(const char* name, void (*describe)(TypeBuilder<T>&)) {
  std::function<std::unique_ptr<Component>()> make;
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    make = [] { return std::unique_ptr<Component>(new T()); };
  }
  ComponentType& t = Get().Add(name, typeid(T), std::move(make));
  TypeBuilder<T> b(t);
  describe(b);
  return true;
}

// A plain static readable by name, for state kept for the whole run
// ("TimeNWeatherController.day"); state of a scene is a named Static instead.
template <class F> void RegisterStatic(const char* qualifiedName, F* ptr) {
  Registry::Get().AddStatic({qualifiedName, [ptr] { return FieldCodec<F>::Read(*ptr); }});
}

// A parameterless static event raisable by name.
template <class E> void RegisterEvent(const char* qualifiedName, E* event) {
  Registry::Get().AddEvent({qualifiedName, [event] { event->Raise(); }});
}

}  // namespace hw

#define HW_COMPONENT_CAT2(a, b) a##b
#define HW_COMPONENT_CAT(a, b) HW_COMPONENT_CAT2(a, b)
// Registers component class T under its own name; the braces that follow describe it via `t`.
#define HW_COMPONENT(T)                                                                  \
  static void HW_COMPONENT_CAT(hwDescribe_, T)(::hw::TypeBuilder<T> & t);                \
  [[maybe_unused]] static const bool HW_COMPONENT_CAT(hwRegistered_, T) =                \
      ::hw::Registry::Define<T>(#T, &HW_COMPONENT_CAT(hwDescribe_, T));                  \
  static void HW_COMPONENT_CAT(hwDescribe_, T)([[maybe_unused]] ::hw::TypeBuilder<T> & t)

// Registers the names of an enum: HW_ENUM_NAMES(EnemyState, {{"None", 0}, {"Wait", 1}});
#define HW_ENUM_NAMES(E, ...)                                                            \
  [[maybe_unused]] static const bool HW_COMPONENT_CAT(hwEnumNames_, __LINE__) =          \
      (::hw::EnumRegistry::Register<E>(__VA_ARGS__), true)
