#pragma once
// The engine's runtime: loaded scenes, the per-frame lists of scripts, modules and the frame loop.
//
// One frame, in host order:
//   1. time advances (scaled by Time::timeScale, capped by Time::maximumDeltaTime), and what
//      other threads posted to the MainThreadQueue since the last frame runs;
//   2. pending OnStart calls run (objects created since the last frame);
//   3. physics steps on a fixed step with an accumulator (at most maxPhysicsStepsPerFrame):
//      each step runs OnFixedUpdate, then the modules' FixedStep (simulation, trigger and
//      collision callbacks), then the tasks waiting for the next physics step;
//   4. pending OnStart calls again (objects created by physics callbacks);
//   5. the modules' BeforeUpdate (physics syncs moved transforms, agents step, the UI takes
//      this frame's input and delivers its pointer events, background loads are polled);
//   6. OnUpdate of every active, enabled script;
//   7. stepped tasks waiting for the next frame, seconds or a condition; then delayed calls;
//   8. OnLateUpdate;
//   9. the modules' LateFrame (animation, UI layout, drawing, audio);
//  10. tasks waiting for the end of the frame;
//  11. destroyed objects go, and a requested scene load happens.
// Modules run their hooks in the order of their phase (ModulePhase), whenever they were added.
// A script is called for a per-frame hook (OnFixedUpdate, OnUpdate, OnLateUpdate) only when
// its class overrides it: each hook has its own list, in the order the scripts were enabled.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/tasks/Event.h"
#include "engine/tasks/Scheduler.h"

namespace hw {

class GameObject;
class Scene;

// Where a module's hooks run among the other modules' (every hook: FixedStep, BeforeUpdate,
// LateFrame and the scene events). Stable within a phase: modules of one phase keep the
// order they were added in.
enum class ModulePhase : uint8_t {
  Physics,     // steps the simulation; puts moved transforms into it before the update
  Navigation,  // obstacles carve, agents step along their paths
  Animation,   // rigs and clips, after the scripts' late update; before the UI is laid out and
               // drawn, as clips animate UI graphics too
  UI,          // takes input and pointer events before the update; lays out and builds the HUD after
  Render,      // draws the frame and presents it
  Audio,       // the listener and sources, once everything has moved
  Loading,     // background scene loads handed to the main thread
};

// A subsystem that plugs into the frame loop (physics, navigation, rendering, audio...).
class EngineModule {
 public:
  virtual ~EngineModule() = default;
  virtual const char* Name() const = 0;
  virtual ModulePhase Phase() const = 0;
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

  // Modules, owned by the world, kept in phase order. One added while the modules run (a
  // source made by a UI callback adds the audio module) joins once that pass is over.
  template <class M, class... A> M* AddModule(A&&... a) {
    auto m = std::make_unique<M>(std::forward<A>(a)...);
    M* raw = m.get();
    Adopt(std::move(m));
    return raw;
  }
  template <class M> M* GetModule() const {
    for (auto* list : {&modules_, &joining_})
      for (auto& m : *list)
        if (auto* t = dynamic_cast<M*>(m.get())) return t;
    return nullptr;
  }
  // The modules in the order their hooks run.
  const std::vector<std::unique_ptr<EngineModule>>& Modules() const { return modules_; }
  void NotifySceneLoaded(Scene& s);

  // Called when the frame ends, once (scene loading uses it).
  void AtEndOfFrame(std::function<void()> fn) { endOfFrame_.push_back(std::move(fn)); }

  Scheduler& Tasks() { return scheduler_; }
  // Scripts in at least one per-frame list, and in one hook's list.
  size_t ScriptCount() const { return scriptCount_; }
  size_t HookCount(FrameHook h) const { return size_t(h) < kFrameHookCount ? hooks_[size_t(h)].count : 0; }

  Event<Scene*> sceneLoaded;
  Event<Scene*> sceneUnloaded;

 private:
  friend class GameObject;
  friend class Component;
  void Activate(Component* c);    // OnCreate once, then OnEnable when enabled
  void Deactivate(Component* c);  // OnDisable when it had OnEnable
  void Register(Component* c);    // joins the lists of the per-frame hooks its class overrides
  void Unregister(Component* c);  // leaves them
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
  void CompactHookLists();
  template <class F> void ForEachScript(FrameHook h, F&& f);
  template <class F> void ForEachModule(F&& f);
  void Adopt(std::unique_ptr<EngineModule> m);  // now, or after the pass under way
  void Insert(std::unique_ptr<EngineModule> m);  // after the last module of its phase

  Scheduler scheduler_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  Scene* active_ = nullptr;
  Scene* persistent_ = nullptr;
  std::vector<std::unique_ptr<EngineModule>> modules_;  // in phase order
  std::vector<std::unique_ptr<EngineModule>> joining_;  // added during a pass over modules_
  int modulePasses_ = 0;                                // passes over modules_ under way
  struct HookList {
    std::vector<Component*> slots;  // null where a script left; compacted at frame end
    size_t count = 0;
    bool holes = false;
  };
  HookList hooks_[kFrameHookCount];
  size_t scriptCount_ = 0;
  std::vector<Component*> pendingStart_;
  std::vector<GameObject*> destroyObjects_;
  std::vector<Component*> destroyComponents_;
  std::vector<std::function<void()>> endOfFrame_;
  double physicsAccumulator_ = 0.0;
};

}  // namespace hw
