/*
 * Binds an object, component and method named in a scene to a call that is looked up afresh at
 * each Invoke. Bind checks the names against the registered types before anything runs; Invoke
 * then searches the target's components, and does nothing when the target is null or destroyed.
 */
#include "engine/ui/UICall.h"

#include "engine/system/Log.h"

namespace hw {

void UICall::Invoke() const {
  if (!target || target->IsDestroyed()) return;
  for (auto& c : target->Components()) {
    if (c->TypeName() != component || !c->Type()) continue;
    // The first component that matches takes the call; a second one of the same type on the object
    // is not called.
    if (const ComponentType::Method* m = c->Type()->FindMethod(method)) {
      m->call(c.get());
      return;
    }
  }
  LogWarning("UI: call " + component + "." + method + " on '" + target->name + "' found no such component");
}

// Runs the calls in list order; one that finds no component logs a warning and the rest still run.
void InvokeAll(const std::vector<UICall>& calls) {
  for (const UICall& c : calls) c.Invoke();
}

bool FieldCodec<UICall>::Bind(UICall& out, const SceneValue& v, BindContext& ctx, std::string& err) {
  if (v.isList || v.atoms.size() != 2 || v.atoms[0].kind != SceneAtom::Kind::Ref ||
      (v.atoms[1].kind != SceneAtom::Kind::Ident && v.atoms[1].kind != SceneAtom::Kind::String)) {
    err = "expected a call @\"object\":Component Method, got " + v.Describe();
    return false;
  }
  const SceneAtom& ref = v.atoms[0];
  if (ref.component.empty()) {
    err = "a call names its component: @\"" + ref.text + "\":Component " + v.atoms[1].text;
    return false;
  }
  const ComponentType* t = Registry::Get().Find(ref.component);
  if (!t) {
    err = "unknown component type '" + ref.component + "'";
    return false;
  }
  if (!t->FindMethod(v.atoms[1].text)) {
    err = "component " + ref.component + " has no method '" + v.atoms[1].text + "'";
    return false;
  }
  GameObject* g = ctx.ResolveObject(ref.text, err);
  if (!g) return false;
  // Written only after the checks have passed, so a failed bind leaves out as it was.
  out.target = g;
  out.component = ref.component;
  out.method = v.atoms[1].text;
  return true;
}

StateValue FieldCodec<UICall>::Read(const UICall& c) {
  return StateValue::String(detail::RefPath(c.target) + ":" + c.component + " " + c.method);
}

}  // namespace hw
