#pragma once
// The engine's runtime: loaded scenes, the per-frame list of scripts, modules and the frame loop.
//
// One frame, in host order:
//   1. time advances (scaled by Time::timeScale, capped by Time::maximumDeltaTime);
//   2. pending OnStart calls run (objects created since the last frame);
//   3. physics steps on a fixed step with an accumulator (at most maxPhysicsStepsPerFrame):
//      each step runs OnFixedUpdate, then the modules' FixedStep (simulation, trigger and
//      collision callbacks), then the tasks waiting for the next physics step;
//   4. pending OnStart calls again (objects created by physics callbacks);
//   5. OnUpdate of every active, enabled script;
//   6. stepped tasks waiting for the next frame, seconds or a condition; then delayed calls;
//   7. OnLateUpdate;
//   8. the modules' LateFrame (animation, audio listener, drawing);
//   9. tasks waiting for the end of the frame;
//  10. destroyed objects go, and a requested scene load happens.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tasks/Event.h"
#include "engine/tasks/Scheduler.h"

namespace hw {

class Component;
class GameObject;
class Scene;

// A subsystem that plugs into the frame loop (physics, navigation, rendering, audio...).
class EngineModule {
 public:
  virtual ~EngineModule() = default;
  virtual const char* Name() const = 0;
  virtual void FixedStep(float /*dt*/) {}
  virtual void BeforeUpdate() {}
  virtual void LateFrame() {}
  virtual void SceneLoaded(Scene& /*scene*/) {}
  virtual void SceneUnloading(Scene& /*scene*/) {}
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  static World& Get();
  static bool Exists();

  // Runs one frame of realDt seconds.
  void Step(double realDt);

  // Scenes.
  Scene& CreateScene(std::string name);  // empty, becomes active
  Scene* ActiveScene() const { return active_; }
  const std::vector<std::unique_ptr<Scene>>& Scenes() const { return scenes_; }
  Scene& PersistentScene();
  void UnloadScene(Scene& s);
  void UnloadAll() { UnloadAllExcept(nullptr); }
  void UnloadAllExcept(const Scene* keep);  // every scene but keep and the persistent one

  // Modules, owned by the world, in the order added.
  template <class M, class... A> M* AddModule(A&&... a) {
    auto m = std::make_unique<M>(std::forward<A>(a)...);
    M* raw = m.get();
    modules_.push_back(std::move(m));
    return raw;
  }
  template <class M> M* GetModule() const {
    for (auto& m : modules_)
      if (auto* t = dynamic_cast<M*>(m.get())) return t;
    return nullptr;
  }
  void NotifySceneLoaded(Scene& s);

  // Called when the frame ends, once (scene loading uses it).
  void AtEndOfFrame(std::function<void()> fn) { endOfFrame_.push_back(std::move(fn)); }

  Scheduler& Tasks() { return scheduler_; }
  size_t ScriptCount() const { return updateCount_; }

  Event<Scene*> sceneLoaded;
  Event<Scene*> sceneUnloaded;

 private:
  friend class GameObject;
  friend class Component;
  void Activate(Component* c);    // OnCreate once, then OnEnable when enabled
  void Deactivate(Component* c);  // OnDisable when it had OnEnable
  void Register(Component* c);    // joins the per-frame list
  void Unregister(Component* c);  // leaves it
  void QueueStart(Component* c);
  void RunPendingStarts();
  void QueueDestroy(GameObject* g);
  void QueueDestroy(Component* c);
  void ProcessDestroyQueue();
  void DestroyNow(GameObject* g);
  void QuietDestroy(GameObject* g);          // no hooks: objects that never ran a frame
  void TearDown(GameObject& o, bool hooks);  // ends its scripts; the object stays allocated
  void EndComponent(Component* c, bool hooks);  // OnDestroyed, tasks, calls, destroy hooks
  void Free(GameObject* g);                     // out of the tree and its scene, deleted
  void CompactUpdateList();
  template <class F> void ForEachScript(F&& f);

  Scheduler scheduler_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  Scene* active_ = nullptr;
  Scene* persistent_ = nullptr;
  std::vector<std::unique_ptr<EngineModule>> modules_;
  std::vector<Component*> update_;  // null where a script left; compacted at frame end
  size_t updateCount_ = 0;
  bool updateHoles_ = false;
  std::vector<Component*> pendingStart_;
  std::vector<GameObject*> destroyObjects_;
  std::vector<Component*> destroyComponents_;
  std::vector<std::function<void()>> endOfFrame_;
  double physicsAccumulator_ = 0.0;
};

}  // namespace hw
