/*
 * Keeps the tables that map names to component types, static values, queries, events and enum
 * names, and turns authored scene values and scripted-play words into C++ values. The HW_COMPONENT
 * and HW_ENUM_NAMES macros fill the tables during static initialisation; after that, a look-up by
 * name yields a pointer, or null for an unknown name. A field's bind function ends in a
 * FieldCodec, which leans on the detail helpers to check the shape of the value. The Bind
 * functions defined here return false with a message in err on bad input and leave the field as it
 * was.
 */
#include "engine/scene/Registry.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace hw {

// A function-local static is built on first use, so an enum registered from another source file's
// static initialiser finds the map ready whatever the initialisation order.
std::unordered_map<std::type_index, EnumRegistry::Names>& EnumRegistry::Map() {
  static std::unordered_map<std::type_index, Names> m;
  return m;
}

Registry& Registry::Get() {
  static Registry r;
  return r;
}

// The ComponentType lives on the heap, so the returned reference and the pointer in byType_ stay
// valid while the maps grow. make may be empty: Define passes no factory for a class that is
// abstract or has no default constructor, so test create before calling it.
ComponentType& Registry::Add(std::string name, const std::type_info& type,
                             std::function<std::unique_ptr<Component>()> make) {
  auto t = std::make_unique<ComponentType>();
  t->name = name;
  t->type = &type;
  t->create = std::move(make);
  ComponentType* raw = t.get();
  types_[name] = std::move(t);
  byType_[std::type_index(type)] = raw;
  return *raw;
}

const ComponentType* Registry::Find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

// Matches the exact class only; a type derived from a registered one is not found through its
// base.
const ComponentType* Registry::Find(const std::type_info& type) const {
  auto it = byType_.find(std::type_index(type));
  return it == byType_.end() ? nullptr : it->second;
}

std::string DeclaredAt(const char* file, unsigned line) {
  std::string_view f(file);
  for (std::string_view root : {"/src/", "/tests/"}) {
    size_t at = f.rfind(root);
    if (at != std::string_view::npos) {
      f.remove_prefix(at + 1);
      break;
    }
  }
  return std::string(f) + ":" + std::to_string(line);
}

// A second registration under the same name replaces the first.
void Registry::AddStatic(StaticField f) {
  std::string n = f.name;
  statics_[n] = std::move(f);
}

const StaticField* Registry::FindStatic(std::string_view name) const {
  auto it = statics_.find(name);
  return it == statics_.end() ? nullptr : &it->second;
}

// Queries have a map of their own, so a query and a static may share a name without one replacing
// the other.
void Registry::AddQuery(StaticField q) {
  std::string n = q.name;
  queries_[n] = std::move(q);
}

const StaticField* Registry::FindQuery(std::string_view name) const {
  auto it = queries_.find(name);
  return it == queries_.end() ? nullptr : &it->second;
}

void Registry::AddEvent(NamedEvent e) {
  std::string n = e.name;
  events_[n] = std::move(e);
}

const NamedEvent* Registry::FindEvent(std::string_view name) const {
  auto it = events_.find(name);
  return it == events_.end() ? nullptr : &it->second;
}

// Returns the first match in registration order, run-time fields included. Check authored before
// binding: a field made by ExposeGetter has an empty bind, and calling that throws.
const FieldInfo* ComponentType::FindField(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}
// Covers methods without parameters only; those with parameters are kept in argMethods and found
// by FindArgMethod.
const ComponentType::Method* ComponentType::FindMethod(std::string_view n) const {
  for (auto& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}
const ComponentType::ArgMethod* ComponentType::FindArgMethod(std::string_view n) const {
  for (auto& m : argMethods)
    if (m.name == n) return &m;
  return nullptr;
}

bool ParseWord(const std::string& word, std::string& out, std::string&) {
  out = word;
  return true;
}
bool ParseWord(const std::string& word, std::string_view& out, std::string&) {
  out = word;
  return true;
}
bool ParseWord(const std::string& word, int& out, std::string& err) {
  const char* end = word.data() + word.size();
  auto r = std::from_chars(word.data(), end, out);
  // The whole word must be consumed: "12x" parses as 12 but stops at the x, so it is refused, as
  // are an empty word, a leading plus and a number too large for int. out may already hold the
  // partial result when this fails.
  if (r.ec == std::errc() && r.ptr == end) return true;
  err = "'" + word + "' is not a whole number";
  return false;
}
bool ParseWord(const std::string& word, float& out, std::string& err) {
  const char* end = word.data() + word.size();
  auto r = std::from_chars(word.data(), end, out);
  // from_chars also accepts "inf" and "nan", which the isfinite test turns away.
  if (r.ec == std::errc() && r.ptr == end && std::isfinite(out)) return true;
  err = "'" + word + "' is not a number";
  return false;
}
bool ParseWord(const std::string& word, bool& out, std::string& err) {
  std::string w;
  // The cast matters because tolower is undefined for negative char values.
  for (char ch : word) w += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (w == "true" || w == "false") {
    out = w == "true";
    return true;
  }
  err = "'" + word + "' is not true or false";
  return false;
}

const ComponentType::TaskMethod* ComponentType::FindTask(std::string_view n) const {
  for (auto& t : tasks)
    if (t.name == n) return &t;
  return nullptr;
}

namespace detail {

// out needs room for n doubles. When a later atom is not a number, the earlier ones have already
// been written, so callers use out only on success.
bool Numbers(const SceneValue& v, double* out, size_t n, std::string& err) {
  if (v.isList || v.atoms.size() != n) {
    err = "expected " + std::to_string(n) + (n == 1 ? " number" : " numbers") + ", got " + v.Describe();
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    if (v.atoms[i].kind != SceneAtom::Kind::Number) {
      err = "expected a number, got " + v.Describe();
      return false;
    }
    out[i] = v.atoms[i].number;
  }
  return true;
}

// Accepts a colour literal, three numbers with alpha set to 1, or four numbers: "1 0.5 0" becomes
// (1, 0.5, 0, 1). Components are not clamped.
bool ColorValue(const SceneValue& v, glm::vec4& out, std::string& err) {
  if (!v.isList && v.atoms.size() == 1 && v.atoms[0].kind == SceneAtom::Kind::Color) {
    out = v.atoms[0].color;
    return true;
  }
  double d[4];
  if (!v.isList && v.atoms.size() == 3) {
    if (!Numbers(v, d, 3, err)) return false;
    out = glm::vec4(float(d[0]), float(d[1]), float(d[2]), 1.0f);
    return true;
  }
  if (!Numbers(v, d, 4, err)) {
    // Replaces the message from Numbers, which would mention only the four-number form.
    err = "expected a colour (#rrggbb[aa], or 3 or 4 numbers), got " + v.Describe();
    return false;
  }
  out = glm::vec4(float(d[0]), float(d[1]), float(d[2]), float(d[3]));
  return true;
}

// A null out has two meanings: with true the author wrote null, with false the reference failed.
// Callers must test the result, not the pointer.
bool ObjectRef(const SceneValue& v, BindContext& ctx, GameObject*& out, std::string& err) {
  if (!v.isList && v.atoms.size() == 1 && v.atoms[0].kind == SceneAtom::Kind::Ident && v.atoms[0].text == "null") {
    out = nullptr;
    return true;
  }
  if (v.isList || v.atoms.size() != 1 || v.atoms[0].kind != SceneAtom::Kind::Ref) {
    err = "expected a reference @\"path\" or null, got " + v.Describe();
    return false;
  }
  out = ctx.ResolveObject(v.atoms[0].text, err);
  if (!out) return false;
  // "@path:Type" names a component the object must have, of a type that exists.
  if (const std::string& type = v.atoms[0].component; !type.empty()) {
    // Tested before the object's components, so a misspelt type gets its own message instead of a
    // claim that the object lacks it.
    if (!Registry::Get().Find(type)) {
      err = "no component type '" + type + "' (in @\"" + v.atoms[0].text + "\":" + type + ")";
      out = nullptr;
      return false;
    }
    bool has = false;
    for (auto& c : out->Components()) has = has || c->TypeName() == type;
    if (!has) {
      err = "object '" + RefPath(out) + "' has no component " + type;
      out = nullptr;
      return false;
    }
  }
  return true;
}

std::string RangeText(double lo, double hi) {
  // to_string prints six decimals, so "0.500000" is trimmed to "0.5", and "10.000000" to "10." and
  // then "10". The point stops the trimming, which keeps the zero of 10.
  auto num = [](double d) {
    std::string s = std::to_string(d);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.ends_with('.')) s.pop_back();
    return s;
  };
  return "a number " + num(lo) + ".." + num(hi);
}

std::string RefPath(const GameObject* g) { return g ? g->transform->Path() : std::string(); }

}  // namespace detail

// Takes only the bare lower-case words; unlike ParseWord it does not fold case, and it refuses 0
// and 1.
bool FieldCodec<bool>::Bind(bool& out, const SceneValue& v, BindContext&, std::string& err) {
  if (!v.isList && v.atoms.size() == 1 && v.atoms[0].kind == SceneAtom::Kind::Ident) {
    if (v.atoms[0].text == "true") {
      out = true;
      return true;
    }
    if (v.atoms[0].text == "false") {
      out = false;
      return true;
    }
  }
  err = "expected true or false, got " + v.Describe();
  return false;
}

bool FieldCodec<std::string>::Bind(std::string& out, const SceneValue& v, BindContext&, std::string& err) {
  if (!v.isList && v.atoms.size() == 1 && v.atoms[0].kind == SceneAtom::Kind::String) {
    out = v.atoms[0].text;
    return true;
  }
  err = "expected a \"string\", got " + v.Describe();
  return false;
}

bool FieldCodec<glm::quat>::Bind(glm::quat& out, const SceneValue& v, BindContext&, std::string& err) {
  double d[3];
  if (!detail::Numbers(v, d, 3, err)) return false;
  out = math::Euler(glm::vec3(float(d[0]), float(d[1]), float(d[2])));
  return true;
}

// The angles can differ from the authored ones, since several Euler triples describe the same
// rotation.
StateValue FieldCodec<glm::quat>::Read(const glm::quat& q) {
  glm::vec3 e = math::ToEuler(q);
  return StateValue::Vector({e.x, e.y, e.z});
}

// Binds through a local object pointer, so a failed reference leaves out alone, while an authored
// null clears it.
bool FieldCodec<Transform*>::Bind(Transform*& out, const SceneValue& v, BindContext& ctx, std::string& err) {
  GameObject* g = nullptr;
  if (!detail::ObjectRef(v, ctx, g, err)) return false;
  out = g ? g->transform : nullptr;
  return true;
}

StateValue FieldCodec<Transform*>::Read(Transform* const& t) {
  return t ? StateValue::String(t->Path()) : StateValue::Null();
}

// Curves: [time value, time value inTangent outTangent, ...]; keys without tangents get
// linear ones.
bool FieldCodec<Curve>::Bind(Curve& out, const SceneValue& v, BindContext&, std::string& err) {
  if (!v.isList) {
    err = "expected a curve [time value, ...], got " + v.Describe();
    return false;
  }
  // Keys gather in a local curve, so an error in a later key does not leave the field half filled.
  Curve c;
  bool anyTangent = false;
  for (auto& item : v.items) {
    double d[4];
    // Takes the messages from Numbers, which are dropped in favour of one that names both key
    // forms.
    std::string e2;
    if (item.atoms.size() == 4 && detail::Numbers(item, d, 4, e2)) {
      c.keys.push_back({float(d[0]), float(d[1]), float(d[2]), float(d[3])});
      anyTangent = true;
    } else if (detail::Numbers(item, d, 2, e2)) {
      c.keys.push_back({float(d[0]), float(d[1]), 0, 0});
    } else {
      err = "curve key: expected \"time value\" or \"time value in out\", got " + item.Describe();
      return false;
    }
    // Equal times pass: 0, 0.5, 0.5 is accepted, while 0.5 followed by 0.2 is refused.
    if (c.keys.size() > 1 && c.keys.back().time < c.keys[c.keys.size() - 2].time) {
      err = "curve keys must be in time order";
      return false;
    }
  }
  // A single four-number key is enough to skip this step; two-number keys in such a curve keep the
  // 0, 0 tangents pushed above.
  if (!anyTangent) c.AutoTangents(true);
  out = std::move(c);
  return true;
}

// Gives time and value only, so the tangents do not appear in the result.
StateValue FieldCodec<Curve>::Read(const Curve& c) {
  StateValue s;
  s.kind = StateValue::Kind::List;
  for (auto& k : c.keys) s.list.push_back(StateValue::Vector({k.time, k.value}));
  return s;
}

// Gradients: [time #rrggbb[aa], ...]; the alpha of each key becomes an alpha key.
bool FieldCodec<Gradient>::Bind(Gradient& out, const SceneValue& v, BindContext&, std::string& err) {
  if (!v.isList) {
    err = "expected a gradient [time #rrggbb, ...], got " + v.Describe();
    return false;
  }
  Gradient g;
  for (auto& item : v.items) {
    if (item.atoms.size() == 2 && item.atoms[0].kind == SceneAtom::Kind::Number &&
        item.atoms[1].kind == SceneAtom::Kind::Color) {
      float t = float(item.atoms[0].number);
      glm::vec4 c = item.atoms[1].color;
      // Both lists get a key at the same time, so they stay equal in length; a colour key carries
      // no alpha of its own.
      g.colorKeys.push_back({t, glm::vec3(c)});
      g.alphaKeys.push_back({t, c.a});
    } else {
      err = "gradient key: expected \"time #rrggbb[aa]\", got " + item.Describe();
      return false;
    }
  }
  out = std::move(g);
  return true;
}

// Each entry is time, red, green, blue; the alpha keys are left out.
StateValue FieldCodec<Gradient>::Read(const Gradient& g) {
  StateValue s;
  s.kind = StateValue::Kind::List;
  for (auto& k : g.colorKeys) s.list.push_back(StateValue::Vector({k.time, k.color.r, k.color.g, k.color.b}));
  return s;
}

}  // namespace hw
