#pragma once
// The base of every scene script. The engine calls the hooks in a fixed host order
// (see World.h); authored field values are bound by the registry before OnCreate.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tasks/Connection.h"
#include "engine/tasks/Task.h"

namespace hw {

class GameObject;
class Transform;
class Collider;
struct Collision;
struct ComponentType;

// The hooks called for every script on every frame or physics step. A script is called for one
// only when its class overrides it: the registry works that out once per type; a class not in
// the registry (a test's probe) counts as overriding them all.
enum class FrameHook : uint8_t { FixedUpdate, Update, LateUpdate, TriggerStay };
inline constexpr size_t kFrameHookCount = 3;  // the ones with a list in the world (not TriggerStay)
inline constexpr uint8_t kEveryFrameHook = 0xF;
constexpr uint8_t FrameHookBit(FrameHook h) { return uint8_t(1u << unsigned(h)); }

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled and its object active in the hierarchy: the hooks run only then.
  bool IsActiveAndEnabled() const;
  // The registered type (null for types not in the registry, e.g. test-only classes).
  const ComponentType* Type() const { return type_; }
  std::string_view TypeName() const;
  // Whether this script's class overrides a per-frame hook (true when not known).
  bool Overrides(FrameHook h) const;

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;

  // Stepped tasks owned by this component. A task starts at once and runs to its first wait.
  // Starting on an inactive object is refused (returns an empty handle), as the owner could
  // never resume it.
  TaskHandle StartTask(Task task, std::string_view name = {});
  // A task method registered by name in the component registry.
  TaskHandle StartTask(std::string_view methodName);
  void StopTask(TaskHandle handle);
  void StopTask(std::string_view name);
  void StopAllTasks();

  // Delayed calls by method name (registered in the component registry), in scaled time.
  void Invoke(std::string_view method, float delay);
  void InvokeRepeating(std::string_view method, float delay, float rate);
  // The same with an explicit callable, still cancelled by its name.
  void InvokeCall(std::string_view name, float delay, std::function<void()> fn, float rate = -1.0f);
  void CancelInvoke(std::string_view method);
  void CancelInvoke();
  bool IsInvoking(std::string_view method) const;

  // Called once when the component is destroyed, after OnDestroyed (singleton slots use it).
  void AddDestroyHook(std::function<void()> fn) { destroyHooks_.push_back(std::move(fn)); }

  // Joins an event while this script is enabled and its object active: connected just
  // before OnEnable, cut just after OnDisable and when the script goes. Call it once, from
  // OnCreate (later connects at once when enabled). An event that goes first (another
  // object's) is never joined again.
  template <class E, class T, class... A> void SubscribeWhileEnabled(E& event, void (T::*m)(A...)) {
    T* self = static_cast<T*>(this);
    AddWhileEnabled([&event, self, m] { return event.Connect(self, m); });
  }
  template <class E, class F> void SubscribeWhileEnabled(E& event, F fn) {
    AddWhileEnabled([&event, fn] { return event.Connect(fn); });
  }

  // Hooks, in host order.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnStart() {}
  virtual void OnFixedUpdate() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnTriggerEnter(Collider* /*other*/) {}
  virtual void OnTriggerStay(Collider* /*other*/) {}
  virtual void OnTriggerExit(Collider* /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnDestroyed() {}

 private:
  friend class GameObject;
  friend class World;
  friend struct ComponentType;

  struct EnabledLink {
    std::function<Connection()> connect;
    Connection connection;
    std::weak_ptr<void> eventAlive;  // from the first connection on
    bool joined = false;
    void Join() {
      if (connection.Connected() || (joined && eventAlive.expired())) return;
      connection = connect();
      eventAlive = connection.EventAlive();
      joined = true;
    }
  };
  void AddWhileEnabled(std::function<Connection()> connect) {
    EnabledLink l{std::move(connect), {}, {}, false};
    if (enabledCalled_) l.Join();
    whileEnabled_.push_back(std::move(l));
  }
  void ConnectWhileEnabled(bool on) {
    for (auto& l : whileEnabled_) {
      if (on) l.Join();
      else l.connection.Reset();
    }
  }

  const ComponentType* type_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;    // OnCreate ran
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool started_ = false;
  bool startQueued_ = false;
  bool destroying_ = false;
  bool destroyQueued_ = false;  // Destroy(component) asked; goes at the end of the frame
  bool listed_ = false;         // in the world's per-frame lists
  int32_t hookSlot_[kFrameHookCount] = {-1, -1, -1};  // slot in each hook's list, or -1
  std::vector<std::function<void()>> destroyHooks_;
  std::vector<EnabledLink> whileEnabled_;
};

}  // namespace hw
