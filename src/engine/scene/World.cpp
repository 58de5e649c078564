#include "engine/scene/World.h"

#include <algorithm>
#include <cassert>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/storage/Settings.h"
#include "engine/tasks/MainThreadQueue.h"
#include "engine/tasks/Time.h"

namespace hw {

namespace {
World* gWorld = nullptr;
}

Scene::~Scene() = default;

World::World() {
  assert(!gWorld && "one World at a time");
  gWorld = this;
  Time::Reset();
  // Reports queued for an earlier world are not this one's.
  MainThreadQueue::Discard();
  MainThreadQueue::AdoptCurrentThread();
}

World::~World() {
  UnloadAll();
  if (persistent_) UnloadScene(*persistent_);
  // Modules go in phase order; each ends its own threads (background loads join here).
  for (auto& m : joining_) Insert(std::move(m));
  joining_.clear();
  modules_.clear();
  scheduler_.Clear();
  MainThreadQueue::Discard();
  gWorld = nullptr;
}

World& World::Get() {
  assert(gWorld && "no World exists");
  return *gWorld;
}

bool World::Exists() { return gWorld != nullptr; }

Scene& World::CreateScene(std::string name) {
  scenes_.push_back(std::make_unique<Scene>(std::move(name)));
  active_ = scenes_.back().get();
  return *active_;
}

Scene& World::PersistentScene() {
  if (!persistent_) {
    scenes_.push_back(std::make_unique<Scene>("DontDestroyOnLoad"));
    persistent_ = scenes_.back().get();
    persistent_->persistent = true;
  }
  return *persistent_;
}

void World::Adopt(std::unique_ptr<EngineModule> m) {
  if (modulePasses_ > 0) {
    joining_.push_back(std::move(m));
  } else {
    Insert(std::move(m));
  }
}

void World::Insert(std::unique_ptr<EngineModule> m) {
  const ModulePhase p = m->Phase();
  auto at = std::upper_bound(modules_.begin(), modules_.end(), p,
                             [](ModulePhase x, const std::unique_ptr<EngineModule>& y) { return x < y->Phase(); });
  modules_.insert(at, std::move(m));
}

template <class F> void World::ForEachModule(F&& f) {
  // By index, and nothing is inserted while a pass runs: a hook may add a module (or start a
  // nested pass by loading a scene).
  ++modulePasses_;
  for (size_t i = 0; i < modules_.size(); ++i) f(*modules_[i]);
  if (--modulePasses_ == 0 && !joining_.empty()) {
    auto joining = std::move(joining_);
    joining_.clear();
    for (auto& m : joining) Insert(std::move(m));
  }
}

void World::NotifySceneLoaded(Scene& s) {
  Time::levelLoadTime = Time::time;
  ForEachModule([&s](EngineModule& m) { m.SceneLoaded(s); });
  sceneLoaded.Raise(&s);
}

void World::UnloadScene(Scene& s) {
  if (s.unloading_) return;  // a hook asked again while this scene goes
  s.unloading_ = true;
  ForEachModule([&s](EngineModule& m) { m.SceneUnloading(s); });
  // Disable and destroy every object, roots first, as if each were destroyed this frame.
  std::vector<Transform*> roots = s.roots_;
  for (Transform* r : roots) r->gameObject->SetActive(false);
  // Hooks may create objects in this scene (it may still be the active one) or add scripts:
  // walk by index so those go too. Hooks run for what was there and for what it left
  // behind; anything their hooks create in turn goes quietly, so a script that always
  // spawns on destruction cannot keep the scene alive.
  size_t hooked = s.objects_.size();
  bool widened = false;
  for (size_t i = 0; i < s.objects_.size(); ++i) {
    if (i == hooked && !widened) {
      hooked = s.objects_.size();
      widened = true;
    }
    TearDown(*s.objects_[i], i < hooked);
  }
  auto hooks = std::move(s.unloadHooks_);
  for (auto& h : hooks) h();
  // What the scene stored is on the disk before the next one starts (a load is no frame).
  Settings::Flush();
  for (GameObject*& g : destroyObjects_)
    if (g && g->scene_ == &s) g = nullptr;
  for (Component*& c : destroyComponents_)
    if (c && c->gameObject->scene_ == &s) c = nullptr;
  pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(),
                                     [&s](Component* c) { return c && c->gameObject->scene_ == &s; }),
                      pendingStart_.end());
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&s](auto& u) { return u.get() == &s; });
  std::unique_ptr<Scene> keep;  // destroyed after the events, so handlers see a live scene
  if (it != scenes_.end()) {
    keep = std::move(*it);
    scenes_.erase(it);
  }
  if (active_ == &s) active_ = nullptr;
  if (persistent_ == &s) persistent_ = nullptr;
  sceneUnloaded.Raise(&s);
  // Class-level state belongs to the scene that set it; the next scene starts from the
  // declared reset values. Kept (persistent) state is never a Static. A scene that failed
  // to bind never ran, and the scene it was to replace keeps its state.
  if (!s.persistent && !s.building_) Registry::Get().ResetStatics();
  // Scripts made by the unload hooks above must not be left in the per-frame list.
  for (size_t i = 0; i < s.objects_.size(); ++i) TearDown(*s.objects_[i], false);
  keep.reset();
  if (!active_)
    for (auto& sc : scenes_)
      if (!sc->persistent) active_ = sc.get();
}

void World::TearDown(GameObject& o, bool hooks) {
  if (o.activeInHierarchy_) {  // made while the scene was going
    o.activeInHierarchy_ = false;
    if (hooks) {
      o.DeactivateComponents();
    } else {
      for (auto& c : o.components_) c->enabledCalled_ = false;
    }
  }
  // By index: OnDestroyed may add scripts to its own object.
  for (size_t k = 0; k < o.components_.size(); ++k) EndComponent(o.components_[k].get(), hooks);
}

void World::EndComponent(Component* c, bool hooks) {
  if (hooks && c->created_ && !c->destroying_) {
    c->destroying_ = true;
    c->OnDestroyed();
  }
  c->destroying_ = true;
  scheduler_.StopAll(c);
  scheduler_.CancelDelayedCall(c, {});
  auto dh = std::move(c->destroyHooks_);
  for (auto& h : dh) h();
  Unregister(c);
  for (Component*& p : pendingStart_)
    if (p == c) p = nullptr;
}

void World::UnloadAllExcept(const Scene* keep) {
  while (true) {
    Scene* victim = nullptr;
    for (auto& s : scenes_)
      if (!s->persistent && s.get() != keep) victim = s.get();
    if (!victim) break;
    UnloadScene(*victim);
  }
}

void World::Activate(Component* c) {
  GameObject* g = c->gameObject;
  if (!g || !g->activeInHierarchy_ || c->destroying_) return;
  if (!c->type_) c->type_ = Registry::Get().Find(typeid(*c));
  if (!c->created_) {
    c->created_ = true;
    c->OnCreate();
    if (!g->activeInHierarchy_ || c->destroying_) return;
  }
  // A copy that destroyed itself on creation (a second singleton) never joins anything.
  if (g->destroyQueued_ || c->destroyQueued_) return;
  if (c->enabled_ && !c->enabledCalled_) {
    c->enabledCalled_ = true;
    Register(c);
    c->ConnectWhileEnabled(true);
    c->OnEnable();
    if (!c->started_ && !c->startQueued_ && c->enabledCalled_) QueueStart(c);
  }
}

void World::Deactivate(Component* c) {
  if (!c->enabledCalled_) return;
  c->enabledCalled_ = false;
  Unregister(c);
  c->OnDisable();
  c->ConnectWhileEnabled(false);
}

void World::Register(Component* c) {
  if (c->listed_) return;
  c->listed_ = true;
  bool any = false;
  for (size_t h = 0; h < kFrameHookCount; ++h) {
    if (!c->Overrides(FrameHook(h))) continue;
    HookList& list = hooks_[h];
    c->hookSlot_[h] = int32_t(list.slots.size());
    list.slots.push_back(c);
    ++list.count;
    any = true;
  }
  if (any) ++scriptCount_;
}

void World::Unregister(Component* c) {
  if (!c->listed_) return;
  c->listed_ = false;
  bool any = false;
  for (size_t h = 0; h < kFrameHookCount; ++h) {
    int32_t& slot = c->hookSlot_[h];
    if (slot < 0) continue;
    HookList& list = hooks_[h];
    list.slots[size_t(slot)] = nullptr;
    slot = -1;
    --list.count;
    list.holes = true;
    any = true;
  }
  if (any) --scriptCount_;
}

void World::CompactHookLists() {
  for (size_t h = 0; h < kFrameHookCount; ++h) {
    HookList& list = hooks_[h];
    if (!list.holes) continue;
    size_t w = 0;
    for (size_t r = 0; r < list.slots.size(); ++r) {
      if (Component* c = list.slots[r]) {
        c->hookSlot_[h] = int32_t(w);
        list.slots[w++] = c;
      }
    }
    list.slots.resize(w);
    list.holes = false;
  }
}

void World::QueueStart(Component* c) {
  c->startQueued_ = true;
  pendingStart_.push_back(c);
}

void World::RunPendingStarts() {
  // OnStart may create objects whose starts queue behind; they run in this same pass.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c) continue;
    c->startQueued_ = false;
    if (c->started_ || c->destroying_) continue;
    // Going at the end of this frame (a second singleton, a spawn undone at once): never starts.
    if (c->destroyQueued_ || c->gameObject->destroyQueued_) continue;
    if (!c->IsActiveAndEnabled()) continue;  // starts when enabled again
    c->started_ = true;
    c->OnStart();
  }
  pendingStart_.clear();
}

template <class F> void World::ForEachScript(FrameHook h, F&& f) {
  // Scripts enabled during the pass join at the end and run from the next pass; those
  // disabled leave a hole, so the pass never skips or repeats one.
  std::vector<Component*>& slots = hooks_[size_t(h)].slots;
  const size_t n = slots.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = slots[i];
    if (c && c->started_) f(c);
  }
}

void World::QueueDestroy(GameObject* g) {
  if (g->destroyQueued_) return;
  g->destroyQueued_ = true;
  destroyObjects_.push_back(g);
}

void World::QueueDestroy(Component* c) {
  if (c->destroying_ || c->destroyQueued_) return;
  c->destroyQueued_ = true;
  destroyComponents_.push_back(c);
}

void World::DestroyNow(GameObject* g) {
  // Children first, so a parent's OnDestroyed sees its subtree already gone.
  std::vector<Transform*> kids = g->transform_.children_;
  for (Transform* k : kids) DestroyNow(k->gameObject);
  if (g->activeInHierarchy_) {
    g->activeInHierarchy_ = false;
    g->DeactivateComponents();
  }
  TearDown(*g, true);
  // Children made by those hooks go with their parent (quietly: they never ran a frame).
  while (!g->transform_.children_.empty()) {
    GameObject* k = g->transform_.children_.back()->gameObject;
    k->destroyQueued_ = true;
    QuietDestroy(k);
  }
  Free(g);
}

void World::QuietDestroy(GameObject* g) {
  while (!g->transform_.children_.empty()) QuietDestroy(g->transform_.children_.back()->gameObject);
  g->activeInHierarchy_ = false;
  TearDown(*g, false);
  for (GameObject*& q : destroyObjects_)
    if (q == g) q = nullptr;
  Free(g);
}

void World::Free(GameObject* g) {
  if (g->transform_.parent_) {
    g->transform_.DetachFromParent();
  } else {
    g->RemoveFromRoots();
  }
  Scene* s = g->scene_;
  auto it = std::find_if(s->objects_.begin(), s->objects_.end(), [g](auto& u) { return u.get() == g; });
  if (it != s->objects_.end()) s->objects_.erase(it);
}

void World::ProcessDestroyQueue() {
  // Destroying may queue more (OnDestroyed hooks); loop until the queues are empty.
  while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (Component* c : comps) {
      if (!c || c->destroying_) continue;
      GameObject* g = c->gameObject;
      if (g->destroyQueued_) continue;  // goes with its object
      Deactivate(c);
      EndComponent(c, true);
      auto it = std::find_if(g->components_.begin(), g->components_.end(), [c](auto& u) { return u.get() == c; });
      if (it != g->components_.end()) g->components_.erase(it);
    }
    auto objs = std::move(destroyObjects_);
    destroyObjects_.clear();
    // A child queued with its parent goes with the parent: drop it before anything is
    // destroyed, as its entry would point at a freed object afterwards.
    for (GameObject*& g : objs) {
      if (!g) continue;
      for (Transform* t = g->transform_.parent_; t; t = t->parent_)
        if (t->gameObject->destroyQueued_) {
          g = nullptr;
          break;
        }
    }
    for (GameObject* g : objs)
      if (g) DestroyNow(g);
  }
}

void World::Step(double realDt) {
  // 1. Time.
  float unscaled = float(std::max(0.0, realDt));
  float dt = std::min(unscaled, Time::maximumDeltaTime) * Time::timeScale;
  Time::unscaledDeltaTime = unscaled;
  Time::unscaledTime += unscaled;
  Time::deltaTime = dt;
  Time::time += dt;
  ++Time::frameCount;

  // 2. What other threads handed over since the last frame, before any script runs.
  MainThreadQueue::RunPending();

  RunPendingStarts();

  // 3. Physics steps.
  physicsAccumulator_ += dt;
  int steps = 0;
  const float fixed = Time::fixedDeltaTime;
  while (fixed > 0 && physicsAccumulator_ >= fixed - 1e-9 && steps < Time::maxPhysicsStepsPerFrame) {
    physicsAccumulator_ -= fixed;
    ++steps;
    Time::inFixedStep = true;
    Time::deltaTime = fixed;
    Time::fixedTime += fixed;
    ForEachScript(FrameHook::FixedUpdate, [](Component* c) { c->OnFixedUpdate(); });
    ForEachModule([fixed](EngineModule& m) { m.FixedStep(fixed); });
    ++scheduler_.physicsStepCount;
    scheduler_.ResumePhysicsStep();
    Time::inFixedStep = false;
    Time::deltaTime = dt;
  }
  if (steps == Time::maxPhysicsStepsPerFrame) physicsAccumulator_ = std::min(physicsAccumulator_, double(fixed));

  RunPendingStarts();
  ForEachModule([](EngineModule& m) { m.BeforeUpdate(); });

  ForEachScript(FrameHook::Update, [](Component* c) { c->OnUpdate(); });
  scheduler_.ResumeFrameTasks();
  scheduler_.RunDelayedCalls();
  ForEachScript(FrameHook::LateUpdate, [](Component* c) { c->OnLateUpdate(); });
  ForEachModule([](EngineModule& m) { m.LateFrame(); });
  scheduler_.ResumeEndOfFrame();

  ProcessDestroyQueue();
  CompactHookLists();
  auto fns = std::move(endOfFrame_);
  endOfFrame_.clear();
  for (auto& f : fns) f();
}

}  // namespace hw
