/*
 * Reads, writes and calls into the running game by text path, and dumps its state as JSON.
 * QueryState tries the settings, then named queries and statics, then components and plain object
 * properties. WriteState and CallMethod accept component paths only and share ComponentAt with
 * QueryState to find their target. Field and method access goes through the functions recorded in
 * each component's type, so what a type does not expose there cannot be reached.
 */
#include "engine/scene/StateQuery.h"

#include <climits>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Settings.h"
#include "engine/tasks/Time.h"

namespace hw {

namespace {

StateValue Vec(const glm::vec3& v) { return StateValue::Vector({v.x, v.y, v.z}); }

// The engine's own named state.
[[maybe_unused]] const bool kEngineQueries = [] {
  // The lambda runs for its side effect, adding the queries during static initialisation; the bool
  // exists only to have something to initialise.
  Registry& r = Registry::Get();
  r.AddQuery({"time.frameCount", [] { return StateValue::Number(double(Time::frameCount)); }});
  r.AddQuery({"time.time", [] { return StateValue::Number(Time::time); }});
  r.AddQuery({"time.timeScale", [] { return StateValue::Number(Time::timeScale); }});
  r.AddQuery({"scene.name", [] {
                // With no world, or no active scene, the name reads as an empty string and the
                // query still succeeds.
                Scene* s = World::Exists() ? World::Get().ActiveScene() : nullptr;
                return StateValue::String(s ? s->name : "");
              }});
  r.AddQuery({"input.cursorCaptured", [] { return StateValue::Bool(Input::CursorCaptured()); }});
  return true;
}();

StateValue SettingValue(const std::string& key) {
  if (!Settings::HasKey(key)) return StateValue::Null();
  // The store keeps one type per key: probe with values no real entry uses.
  const std::string sentinel = "\x01\x02";
  // Each getter returns the given default when the key holds another type, so getting the default
  // back means "try the next type". A stored int 3 fails the string probe and is returned by the
  // int probe; a stored 0.5 fails both and is read as a float.
  std::string s = Settings::GetString(key, sentinel);
  if (s != sentinel) return StateValue::String(s);
  int i = Settings::GetInt(key, INT_MIN);
  if (i != INT_MIN) return StateValue::Number(i);
  return StateValue::Number(Settings::GetFloat(key, 0.0f));
}

// Returns nullopt for an unknown property name, which QueryState turns into its list of valid
// ones. The parent of a root is the string "null", not a JSON null.
std::optional<StateValue> ObjectProperty(GameObject* g, const std::string& prop) {
  if (prop == "position") return Vec(g->transform->Position());
  if (prop == "localPosition") return Vec(g->transform->LocalPosition());
  if (prop == "rotation") return Vec(g->transform->EulerAngles());
  if (prop == "active") return StateValue::Bool(g->ActiveInHierarchy());
  if (prop == "activeSelf") return StateValue::Bool(g->ActiveSelf());
  if (prop == "parent") {
    Transform* p = g->transform->Parent();
    return p ? StateValue::String(p->Path()) : StateValue::String("null");
  }
  if (prop == "name") return StateValue::String(g->name);
  if (prop == "tag") return StateValue::String(g->tag);
  return std::nullopt;
}

// The component named by "Object/Path/Component.member", and the member's name.
Component* ComponentAt(const std::string& path, std::string& member, std::string& error) {
  // The last dot ends the type and the last slash before it starts it: "Town/Door/Lock.open" gives
  // the object "Town/Door", the type "Lock" and the member "open". A path without a slash before
  // the dot names no component and is refused.
  size_t dot = path.rfind('.');
  size_t slash = dot == std::string::npos ? std::string::npos : path.rfind('/', dot);
  if (dot == std::string::npos || slash == std::string::npos || dot + 1 == path.size()) {
    error = "not a component path (Object/Path/Component.member)";
    return nullptr;
  }
  std::string objPath = path.substr(0, slash), type = path.substr(slash + 1, dot - slash - 1);
  member = path.substr(dot + 1);
  GameObject* g = GameObject::FindByPath(objPath);
  // Only a bare name gets this second, looser lookup; a path with a slash must match as written.
  if (!g && objPath.find('/') == std::string::npos) g = GameObject::Find(objPath);
  if (!g) {
    error = "no object '" + objPath + "'";
    return nullptr;
  }
  // With several components of one type on the object, the first is taken, so the others cannot be
  // reached by path.
  for (auto& c : g->Components())
    if (c->TypeName() == type) return c.get();
  error = "object '" + objPath + "' has no " + type;
  return nullptr;
}

}  // namespace

// The order decides what a path means. Exact query and static names are tried before the path is
// split, so "time.time" is the engine's clock even if an object is called "time". On failure found
// stays as constructed and error holds the reason.
StateQueryResult QueryState(const std::string& path) {
  StateQueryResult r;
  Registry& reg = Registry::Get();
  if (path.starts_with("settings.")) {
    // Set even when the key does not exist; a missing setting is an answer with a null value, not
    // an error.
    r.found = true;
    r.value = SettingValue(path.substr(9));
    return r;
  }
  if (const StaticField* q = reg.FindQuery(path)) {
    r.found = true;
    r.value = q->read();
    return r;
  }
  if (const StaticField* st = reg.FindStatic(path)) {
    r.found = true;
    r.value = st->read();
    return r;
  }
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == path.size()) {
    r.error = "not a state path (OBJECT.property, OBJECT/Component.field, Class.field, settings.KEY)";
    return r;
  }
  std::string head = path.substr(0, dot), field = path.substr(dot + 1);
  // "Obj/Path/Component.field" when the last segment names a component on that object.
  size_t slash = head.rfind('/');
  // Asks the registry whether the last segment is a component type. In "Town/Door.position",
  // "Door" is normally not one, so the path falls through to the object Town/Door and its property
  // "position".
  if (slash != std::string::npos && reg.Find(head.substr(slash + 1))) {
    std::string member;
    Component* c = ComponentAt(path, member, r.error);
    if (!c) return r;
    const FieldInfo* f = c->Type()->FindField(field);
    if (!f || !f->read) {
      r.error = "component " + std::string(c->TypeName()) + " exposes no field '" + field + "'";
      return r;
    }
    r.found = true;
    r.value = f->read(c);
    return r;
  }
  GameObject* g = GameObject::FindByPath(head);
  if (!g) {
    // A bare name also finds the first active object of that name.
    if (head.find('/') == std::string::npos) g = GameObject::Find(head);
  }
  if (!g) {
    r.error = "no object, static field or query named '" + head + "'";
    return r;
  }
  if (auto v = ObjectProperty(g, field)) {
    r.found = true;
    r.value = *v;
    return r;
  }
  r.error = "objects have position, localPosition, rotation, active, activeSelf, parent, name, tag; not '" +
            field + "'";
  return r;
}

namespace {
// Resolves references for writes into a running game. Unlike the scene loader's context it looks
// through live objects by path or bare name, and has no owning object from which to walk a
// relative path.
class LiveBindContext : public BindContext {
 public:
  GameObject* ResolveObject(const std::string& path, std::string& err) override {
    GameObject* g = GameObject::FindByPath(path);
    if (!g && path.find('/') == std::string::npos) g = GameObject::Find(path);
    if (!g) err = "no object '" + path + "'";
    return g;
  }
  std::string AssetPath(const std::string& relative) override { return Paths::DataPath() + "/" + relative; }
};
}  // namespace

bool WriteState(const std::string& path, const SceneValue& value, std::string& error) {
  std::string field;
  Component* c = ComponentAt(path, field, error);
  if (!c) return false;
  const FieldInfo* f = c->Type() ? c->Type()->FindField(field) : nullptr;
  if (!f || !f->bind) {
    error = "component " + std::string(c->TypeName()) + " has no authored field '" + field + "'";
    return false;
  }
  LiveBindContext ctx;
  // The scene loader calls these same bind functions, so a value written here is converted and
  // refused by the same code as one in a scene file.
  return f->bind(c, value, ctx, error);
}

bool CallMethod(const std::string& path, const std::vector<std::string>& args, std::string& error) {
  std::string name;
  Component* c = ComponentAt(path, name, error);
  if (!c) return false;
  if (const ComponentType* t = c->Type()) {
    // Without arguments a plain method is preferred, and an argument method of that name is the
    // fallback, called with an empty list. With arguments only the argument method will do; if
    // just a plain one exists, the error says that it takes none.
    if (args.empty())
      if (const ComponentType::Method* m = t->FindMethod(name)) {
        m->call(c);
        return true;
      }
    if (const ComponentType::ArgMethod* m = t->FindArgMethod(name)) return m->call(c, args, error);
    if (!args.empty() && t->FindMethod(name)) {
      error = "method '" + name + "' takes no arguments";
      return false;
    }
  }
  error = "component " + std::string(c->TypeName()) + " has no method '" + name + "'";
  return false;
}

namespace {
// Goes through StateValue so that names and paths are quoted by the same code as string values.
std::string JsonStr(const std::string& s) { return StateValue::String(s).ToJson(); }

// Writes the object and then its descendants into one flat array, where the path shows who belongs
// to whom. The flag first is shared by reference through the recursion and across scenes, so
// exactly the first object goes without a leading comma.
void DumpObject(GameObject* g, std::string& out, bool& first) {
  out += first ? "\n" : ",\n";
  first = false;
  glm::vec3 p = g->transform->Position();
  out += "  {\"path\":" + JsonStr(g->transform->Path()) + ",\"active\":" + (g->ActiveInHierarchy() ? "true" : "false") +
         ",\"position\":" + Vec(p).ToJson() + ",\"components\":{";
  bool firstC = true;
  for (auto& c : g->Components()) {
    const ComponentType* t = c->Type();
    if (!t) continue;
    out += (firstC ? "" : ",") + JsonStr(t->name) + ":{";
    firstC = false;
    bool firstF = true;
    for (auto& f : t->fields) {
      // Fields without a read function are left out, so the comma depends on firstF and not on the
      // position in the list.
      if (!f.read) continue;
      out += (firstF ? "" : ",") + JsonStr(f.name) + ":" + f.read(c.get()).ToJson();
      firstF = false;
    }
    out += "}";
  }
  out += "}}";
  for (Transform* ch : g->transform->Children()) DumpObject(ch->gameObject, out, first);
}
}  // namespace

std::string DumpStateJson() {
  std::string out = "{\"objects\":[";
  bool first = true;
  // Nothing here filters by state: inactive objects are dumped too, with "active" false.
  for (auto& s : World::Get().Scenes())
    for (Transform* r : s->Roots()) DumpObject(r->gameObject, out, first);
  out += "\n],\"statics\":{";
  bool firstS = true;
  for (auto& [name, st] : Registry::Get().Statics()) {
    out += (firstS ? "\n  " : ",\n  ") + JsonStr(name) + ":" + st.read().ToJson();
    firstS = false;
  }
  out += "\n}}\n";
  return out;
}

}  // namespace hw
