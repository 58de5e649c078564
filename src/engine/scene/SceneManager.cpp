/*
 * Turns scene files and registered build functions into live scenes that take the place of the old
 * ones. File loads share one path: read, parse into a SceneDoc, then Instantiate, which builds the
 * objects, attaches the components, binds the fields and activates the roots. The old scenes go
 * between binding and activation, so a file that fails before that leaves them in place.
 * Background loads read and parse on a thread of their own; a module polled each frame picks up
 * the result and queues Instantiate for the end of the frame.
 */
#include "engine/scene/SceneManager.h"

#include <map>
#include <sstream>
#include <thread>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/World.h"
#include "engine/storage/Paths.h"
#include "engine/system/Log.h"
#include "engine/tasks/MainThreadQueue.h"

namespace hw {

namespace {

// A local static is constructed on first use, so a builder registered from another file's static
// initialiser still finds the map ready.
std::map<std::string, std::function<void(Scene&)>>& Builders() {
  static std::map<std::string, std::function<void(Scene&)>> b;
  return b;
}

// Scene files and their includes: regular files only, capped, never a FIFO that blocks.
std::optional<std::string> ReadFile(const std::string& path) {
  std::string text, err;
  if (!ReadSceneFile(path, kSceneMaxFileBytes, text, err)) return std::nullopt;
  return text;
}

// Includes stay inside the data folder.
SceneIncludes DataIncludes() {
  SceneIncludes inc;
  inc.root = Paths::DataPath();
  return inc;
}

// Answers the references that fields make while Instantiate binds them. A path starting with "./"
// or "../" is walked from self; any other path starts at a root's name, looked up in the new scene
// first and then in the persistent scenes.
class LoaderContext : public BindContext {
 public:
  LoaderContext(Scene& s, const std::map<const SceneObjectDesc*, GameObject*>& made) : scene_(s), made_(made) {}
  // Must be set to the object that owns the component before each bind, because relative paths
  // start here.
  GameObject* self = nullptr;

  GameObject* ResolveObject(const std::string& path, std::string& err) override {
    GameObject* found = nullptr;
    if (path.starts_with("./") || path.starts_with("../")) {
      Transform* t = self->transform;
      std::string_view p = path;
      // Strips one prefix per turn and climbs for each "../". From Town/House/Door, "../../Lamp"
      // climbs to House, then Town, and looks up "Lamp" there. Climbing past a root leaves t null,
      // which ends as the "reference to nothing" error; "../" with nothing after it gives the
      // parent itself.
      while (true) {
        if (p.starts_with("./")) {
          p.remove_prefix(2);
        } else if (p.starts_with("../")) {
          t = t ? t->Parent() : nullptr;
          p.remove_prefix(3);
        } else {
          break;
        }
      }
      if (t) found = p.empty() ? t->gameObject : (t->Find(p) ? t->Find(p)->gameObject : nullptr);
    } else {
      // "Town/House/Door" splits into the root name "Town" and the rest "House/Door". Without a
      // slash the head is the whole path and the root itself is the answer. Roots may share a
      // name: when one lacks the rest of the path, the search moves on to the next.
      size_t slash = path.find('/');
      std::string head = path.substr(0, slash);
      for (Transform* r : scene_.Roots()) {
        if (r->gameObject->name != head) continue;
        Transform* t = slash == std::string::npos ? r : r->Find(std::string_view(path).substr(slash + 1));
        if (t) {
          found = t->gameObject;
          break;
        }
      }
      // Then the objects kept across loads; never the scene being replaced.
      for (auto& other : World::Get().Scenes()) {
        // The break below leaves only the inner loop, so this test is what stops a later scene
        // from replacing an object already found.
        if (found || !other->persistent) continue;
        for (Transform* r : other->Roots()) {
          if (r->gameObject->name != head) continue;
          Transform* t = slash == std::string::npos ? r : r->Find(std::string_view(path).substr(slash + 1));
          if (t) {
            found = t->gameObject;
            break;
          }
        }
      }
    }
    if (!found) err = "reference to nothing: @\"" + path + "\"";
    return found;
  }
  std::string AssetPath(const std::string& relative) override { return Paths::DataPath() + "/" + relative; }

 private:
  Scene& scene_;
  const std::map<const SceneObjectDesc*, GameObject*>& made_;
};

// Creates one object and then its children, depth first, so a parent precedes its children in
// order. Both made and order hold the addresses of descriptions, so the document must stay alive
// and unmoved until Instantiate is done with them.
void Build(const SceneObjectDesc& d, Transform* parent, std::map<const SceneObjectDesc*, GameObject*>& made,
           std::vector<std::pair<const SceneObjectDesc*, GameObject*>>& order) {
  GameObject* g = GameObject::Create(d.name, parent);
  g->tag = d.tag;
  g->layer = d.layer;
  g->transform->SetLocalPosition(d.position);
  g->transform->SetLocalEulerAngles(d.rotation);
  g->transform->SetLocalScale(d.scale);
  made[&d] = g;
  order.emplace_back(&d, g);
  for (auto& c : d.children) Build(c, g->transform, made, order);
}

}  // namespace

// Objects are built inactive, every component is created and bound, and only then is
// the scene activated root by root, so OnCreate sees every authored value and reference.
Scene* SceneManager::Instantiate(const SceneDoc& doc, const std::string& sceneName, std::string* error,
                                 const std::function<void(Scene&)>& beforeActivate) {
  World& w = World::Get();
  Scene* prevActive = w.ActiveScene();
  Scene& scene = w.CreateScene(sceneName);
  scene.building_ = true;
  std::map<const SceneObjectDesc*, GameObject*> made;
  std::vector<std::pair<const SceneObjectDesc*, GameObject*>> order;
  std::vector<GameObject*> roots;
  for (auto& r : doc.roots) {
    Build(r, nullptr, made, order);
    roots.push_back(made[&r]);
  }
  // Hold every root inactive while components are attached.
  std::vector<bool> rootActive;
  for (auto& r : doc.roots) rootActive.push_back(r.active);
  for (GameObject* g : roots) g->SetActive(false);
  // Children can take their authored flag at once, since the inactive root above them holds the
  // whole tree back. Only the roots have to wait for the end.
  for (auto& [d, g] : order)
    if (g->transform->Parent()) g->SetActive(d->active);

  // Every failure leaves through here, so the half-built scene is unloaded and none of its objects
  // stay behind. Callers build the message before the call, so it can quote names and paths of
  // objects that are about to go.
  auto fail = [&](const std::string& m) {
    // A caller that takes the message reports it; printing it here too would show it twice.
    if (error)
      *error = EscapeForMessage(m);
    else
      LogError("scene load failed: " + EscapeForMessage(m));
    w.UnloadScene(scene);
    (void)prevActive;
    return static_cast<Scene*>(nullptr);
  };

  // Filled in the order the binding pass walks, objects first and then their components, so that
  // pass can pair the two by a running index alone.
  std::vector<std::pair<Component*, const SceneComponentDesc*>> comps;
  for (auto& [d, g] : order) {
    for (auto& cd : d->components) {
      // All components of all objects are attached before the first field is bound, so a field may
      // refer to an object or component that appears later in the file.
      const ComponentType* t = Registry::Get().Find(cd.type);
      if (!t) return fail(d->file + ":" + std::to_string(cd.line) + ": object \"" + d->name + "\": unknown component type '" + cd.type + "'");
      if (!t->create) return fail(d->file + ":" + std::to_string(cd.line) + ": component type '" + cd.type + "' cannot be authored");
      auto c = t->create();
      ComponentType::SetType(c.get(), t);
      if (!cd.enabled) c->SetEnabled(false);
      comps.emplace_back(g->Attach(std::move(c), false), &cd);
    }
  }
  LoaderContext ctx(scene, made);
  // Runs on across objects and is not reset: if the first object has two components, the second
  // object's first one is comps[2].
  size_t ci = 0;
  for (auto& [d, g] : order) {
    for (size_t k = 0; k < d->components.size(); ++k, ++ci) {
      auto [c, cd] = comps[ci];
      ctx.self = g;
      for (auto& f : cd->fields) {
        std::string where = d->file + ":" + std::to_string(f.line) + ": object \"" + g->transform->Path() +
                            "\", component " + cd->type + ", field '" + f.name + "': ";
        const FieldInfo* fi = c->Type()->FindField(f.name);
        // A field must be marked as authored and have a bind function. Otherwise the load fails,
        // and the message lists the authored names so that a misspelling is easy to spot.
        if (!fi || !fi->authored || !fi->bind) {
          std::string known;
          for (auto& x : c->Type()->fields)
            if (x.authored) known += (known.empty() ? "" : ", ") + x.name;
          return fail(where + "no such field (fields: " + (known.empty() ? "none" : known) + ")");
        }
        std::string err;
        if (!fi->bind(c, f.value, ctx, err)) return fail(where + err);
      }
    }
  }
  // Everything bound: only now may the scenes it replaces go.
  if (beforeActivate) beforeActivate(scene);
  scene.building_ = false;
  // roots and rootActive were both filled from doc.roots in order, so index i means the same root
  // in each. A root authored as inactive stays so.
  for (size_t i = 0; i < roots.size(); ++i) roots[i]->SetActive(rootActive[i]);
  w.NotifySceneLoaded(scene);
  return &scene;
}

Scene* SceneManager::LoadFromText(const std::string& text, const std::string& sceneName,
                                  const std::string& fileName, std::string* error) {
  SceneParseError perr;
  const SceneIncludes inc = DataIncludes();
  auto doc = ParseSceneText(text, fileName, perr, &inc);
  if (!doc) {
    if (error)
      *error = perr.ToString();
    else
      LogError("scene load failed: " + perr.ToString());
    return nullptr;
  }
  return Instantiate(*doc, sceneName, error);
}

std::string SceneManager::ScenePath(const std::string& name) { return Paths::DataPath() + "/scenes/" + name + ".scene"; }

bool SceneManager::Exists(const std::string& name) {
  // A file counts only if it can be read in full under the size cap, so one that is too large is
  // reported as not existing.
  return Builders().count(name) || ReadFile(ScenePath(name)).has_value();
}

void SceneManager::RegisterBuilder(const std::string& name, std::function<void(Scene&)> build) {
  // Registering a name again replaces its earlier builder.
  Builders()[name] = std::move(build);
}

std::string SceneManager::ActiveSceneName() {
  Scene* s = World::Get().ActiveScene();
  return s ? s->name : std::string();
}

namespace {
// Scene names are plain names, never paths.
bool PlainSceneName(const std::string& name) {
  // Refuses the empty name, anything with a slash or backslash such as "a/b", and names with a
  // leading dot, which covers "..". ScenePath puts the name into a path as it is, so this check
  // has to come first.
  return !name.empty() && name.find_first_of("/\\") == std::string::npos && !name.starts_with(".");
}
}  // namespace

Scene* SceneManager::LoadSceneNow(const std::string& name, std::string* error) {
  if (!PlainSceneName(name)) {
    if (error) *error = "bad scene name '" + name + "'";
    return nullptr;
  }
  World& w = World::Get();
  // A builder wins over a file of the same name. Here the old scenes are unloaded before the
  // builder runs, whereas a file scene is built and bound beside them first.
  auto b = Builders().find(name);
  if (b != Builders().end()) {
    w.UnloadAll();
    Scene& s = w.CreateScene(name);
    b->second(s);
    w.NotifySceneLoaded(s);
    return &s;
  }
  std::string path = ScenePath(name);
  auto text = ReadFile(path);
  if (!text) {
    if (error) *error = "no scene named '" + name + "' (" + path + ")";
    return nullptr;
  }
  SceneParseError perr;
  const SceneIncludes inc = DataIncludes();
  auto doc = ParseSceneText(*text, path, perr, &inc);
  if (!doc) {
    if (error)
      *error = perr.ToString();
    else
      LogError("scene load failed: " + perr.ToString());
    return nullptr;
  }
  // A scene that fails to bind leaves the current one in place.
  return Instantiate(*doc, name, error, [&w](Scene& fresh) { w.UnloadAllExcept(&fresh); });
}

void SceneManager::LoadScene(const std::string& name) {
  // The name is captured by value because the caller's string may be gone by the end of the frame.
  // By then nobody is waiting for an error either, so it goes to the log.
  World::Get().AtEndOfFrame([name] {
    std::string err;
    if (!LoadSceneNow(name, &err)) LogError("cannot load scene: " + err);
  });
}

namespace {
// Polls background loads once per frame on the main thread. It owns the reading threads and
// joins them when it goes, with its world: a world never ends while one still runs.
class AsyncLoadModule : public EngineModule {
 public:
  // Copied into the reading thread and into the end-of-frame call. The shared pointers make all
  // copies see the same result and keep it alive until the last user is finished.
  struct Job {
    std::shared_ptr<AsyncSceneLoad> op;
    std::shared_ptr<std::optional<SceneDoc>> doc;
    std::shared_ptr<SceneParseError> err;
    // The reader sets this last, after writing doc or err. The main thread touches those two only
    // once it reads true, which is why they need no lock.
    std::shared_ptr<std::atomic<bool>> ready;
    bool queued = false;
  };
  // Kept apart from Job because the two end at different times: a thread is joined as soon as it
  // has finished, while its job may wait many frames for allowSceneActivation.
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ready;
  };
  ~AsyncLoadModule() override {
    cancel->store(true);  // a read under way skips its parse
    // Destroying a std::thread that is still joinable terminates the program, so all readers are
    // joined before the members go. After that no reader can write to a job, and the unfinished
    // ones can be marked as failed.
    for (auto& w : workers)
      if (w.thread.joinable()) w.thread.join();
    // A load the world did not live to finish failed; it never reports success.
    for (auto& j : jobs)
      if (!j.op->isDone) {
        j.op->error = "the world ended before scene '" + j.op->sceneName + "' was loaded";
        j.op->isDone = true;
      }
  }
  const char* Name() const override { return "AsyncSceneLoad"; }
  ModulePhase Phase() const override { return ModulePhase::Loading; }
  void BeforeUpdate() override {
    // Headless runs in lockstep take a read in the frame after it started, however long the
    // machine took: the same frame every run.
    if (MainThreadQueue::Lockstep())
      for (Worker& w : workers)
        if (w.thread.joinable()) w.thread.join();
    // A finished reader has returned already: joining it does not wait.
    std::erase_if(workers, [](Worker& w) {
      if (!w.ready->load()) return false;
      if (w.thread.joinable()) w.thread.join();
      return true;
    });
    for (auto& j : jobs) {
      if (j.queued || !j.ready->load()) continue;
      // An empty doc means that reading or parsing failed and err says why. Setting both flags
      // lets the erase at the end of this function drop the job.
      if (!*j.doc) {
        j.op->error = j.err->ToString();
        j.op->isDone = true;
        j.queued = true;
        LogError("scene load failed: " + j.op->error);
        continue;
      }
      j.op->progress = 0.9f;
      // A held load is left unqueued and looked at again each frame, so setting
      // allowSceneActivation later is enough to release it.
      if (!j.op->allowSceneActivation) continue;
      j.queued = true;
      // The end-of-frame call takes its own copy, since the jobs vector may grow or shrink before
      // it runs and a reference into it would dangle.
      Job job = j;
      World::Get().AtEndOfFrame([job] {
        std::string e;
        World& world = World::Get();
        if (!SceneManager::Instantiate(**job.doc, job.op->sceneName, &e,
                                       [&world](Scene& fresh) { world.UnloadAllExcept(&fresh); })) {
          job.op->error = e;
          LogError("scene load failed: " + e);
        }
        // Reached after a failure as well: isDone says that the load is over, and a non-empty
        // error says that it failed.
        job.op->progress = 1.0f;
        job.op->isDone = true;
      });
    }
    std::erase_if(jobs, [](const Job& j) { return j.queued && j.op->isDone; });
  }
  std::vector<Job> jobs;
  std::vector<Worker> workers;
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
};
}  // namespace

std::shared_ptr<AsyncSceneLoad> SceneManager::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncSceneLoad>();
  op->sceneName = name;
  World& w = World::Get();
  auto* mod = w.GetModule<AsyncLoadModule>();
  if (!mod) mod = w.AddModule<AsyncLoadModule>();
  AsyncLoadModule::Job job{op, std::make_shared<std::optional<SceneDoc>>(), std::make_shared<SceneParseError>(),
                           std::make_shared<std::atomic<bool>>(false)};
  if (!PlainSceneName(name)) {
    op->error = "bad scene name '" + name + "'";
    op->isDone = true;
    return op;
  }
  std::string path = ScenePath(name);
  if (Builders().count(name)) {
    // Code-built scenes have nothing to read; activate like a file scene.
    LoadScene(name);
    op->progress = 1.0f;
    op->isDone = true;
    return op;
  }
  // Job and cancel are captured by value, so the thread holds its own share of everything it uses
  // and never reaches into the module. Of the caller's handle it writes only progress, which is
  // atomic; isDone and error are left to the main thread.
  std::thread reader([job, path, cancel = mod->cancel] {
    auto text = ReadFile(path);
    if (!text) {
      job.err->file = path;
      job.err->message = "no such scene file";
    } else if (cancel->load()) {
      job.err->file = path;
      job.err->message = "cancelled: the world ended";
    } else {
      // Comes before ready is set, and the main thread writes 0.9 only after seeing ready, so
      // progress does not step backwards.
      job.op->progress = 0.3f;
      const SceneIncludes inc = DataIncludes();
      *job.doc = ParseSceneText(*text, path, *job.err, &inc);
    }
    job.ready->store(true);
  });
  mod->workers.push_back({std::move(reader), job.ready});
  mod->jobs.push_back(job);
  return op;
}

}  // namespace hw
