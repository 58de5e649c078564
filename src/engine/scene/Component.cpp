/*
 * Connects a script to the world's scheduler and to its registered type. Enabling and disabling go
 * to World, which is told to activate only when the object is active too. Tasks and delayed calls
 * are filed in World's task system with this component as their owner, so they can be stopped by
 * handle, by name or all together. Name-based starts look the method up in the type and log a
 * warning when it is missing.
 */
#include "engine/scene/Component.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/system/Log.h"

namespace hw {

// Pending tasks and calls refer to this component, so they are dropped before its memory goes. The
// check covers a component that outlives the world.
Component::~Component() {
  if (World::Exists()) {
    World& w = World::Get();
    w.Tasks().StopAll(this);
    w.Tasks().CancelDelayedCall(this, {});
  }
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  World& w = World::Get();
  if (on) {
    if (gameObject && gameObject->ActiveInHierarchy()) w.Activate(this);
  } else {
    w.Deactivate(this);
  }
}

bool Component::IsActiveAndEnabled() const { return enabled_ && gameObject && gameObject->ActiveInHierarchy(); }

bool Component::Overrides(FrameHook h) const {
  // Tests one bit of the type's mask: LateUpdate is value 2, so its bit is 4. Without a type the
  // full mask is used and the answer is true.
  return ((type_ ? type_->frameHooks : kEveryFrameHook) & FrameHookBit(h)) != 0;
}

std::string_view Component::TypeName() const { return type_ ? std::string_view(type_->name) : std::string_view{}; }

TaskHandle Component::StartTask(Task task, std::string_view name) {
  if (destroying_) return {};  // it would outlive its owner
  if (!gameObject || !gameObject->ActiveInHierarchy()) {
    LogWarning("task " + std::string(name) + " not started: object '" +
               (gameObject ? gameObject->name : std::string("?")) + "' is inactive");
    return {};
  }
  return World::Get().Tasks().Start(this, std::move(task), name);
}

TaskHandle Component::StartTask(std::string_view methodName) {
  const ComponentType* t = type_;
  const ComponentType::TaskMethod* m = t ? t->FindTask(methodName) : nullptr;
  if (!m) {
    LogWarning("no task method '" + std::string(methodName) + "' on " + std::string(TypeName()));
    return {};
  }
  return StartTask(m->start(this), methodName);
}

void Component::StopTask(TaskHandle handle) {
  if (handle.Valid()) World::Get().Tasks().Stop(handle.Id());
}

void Component::StopTask(std::string_view name) { World::Get().Tasks().StopByName(this, name); }

void Component::StopAllTasks() { World::Get().Tasks().StopAll(this); }

// Passes a rate of -1, the same value InvokeCall defaults to, for a call that does not repeat.
void Component::Invoke(std::string_view method, float delay) { InvokeRepeating(method, delay, -1.0f); }

void Component::InvokeRepeating(std::string_view method, float delay, float rate) {
  const ComponentType::Method* m = type_ ? type_->FindMethod(method) : nullptr;
  if (!m) {
    LogWarning("no method '" + std::string(method) + "' to invoke on " + std::string(TypeName()));
    return;
  }
  auto call = m->call;
  World::Get().Tasks().AddDelayedCall(this, std::string(method), delay, rate, [this, call] { call(this); });
}

void Component::InvokeCall(std::string_view name, float delay, std::function<void()> fn, float rate) {
  World::Get().Tasks().AddDelayedCall(this, std::string(name), delay, rate, std::move(fn));
}

void Component::CancelInvoke(std::string_view method) {
  // CancelInvoke() passes an empty name to mean every call, so an empty method name is ignored
  // here and cannot wipe them all.
  if (!method.empty()) World::Get().Tasks().CancelDelayedCall(this, method);
}

void Component::CancelInvoke() { World::Get().Tasks().CancelDelayedCall(this, {}); }

bool Component::IsInvoking(std::string_view method) const {
  return World::Get().Tasks().HasDelayedCall(this, method);
}

}  // namespace hw
