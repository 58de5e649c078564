/*
 * Creates objects, keeps them in the scene that owns them, and works out which are active. A scene
 * holds its objects in one flat list of unique_ptr plus a list of root transforms, while the
 * hierarchy itself is raw parent and child pointers, so a move between scenes must update
 * ownership, scene_ and roots together. An active change runs down from the changed object: its
 * own components first, then its children. Searches walk the world's scenes in order, and
 * destruction is only queued with World.
 */
#include "engine/scene/GameObject.h"

#include <algorithm>

#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace hw {

GameObject::GameObject(std::string n, Scene* scene) : name(std::move(n)), scene_(scene) {}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
  World& w = World::Get();
  // A child joins its parent's scene; a root goes to the active scene, or to a new one when none
  // is active.
  Scene* scene = parent ? parent->gameObject->scene_ : w.ActiveScene();
  if (!scene) scene = &w.CreateScene("Untitled");
  auto obj = std::unique_ptr<GameObject>(new GameObject(std::move(name), scene));
  GameObject* g = obj.get();
  scene->objects_.push_back(std::move(obj));
  if (parent) {
    g->transform_.parent_ = parent;
    parent->children_.push_back(&g->transform_);
    // Set directly without running hooks, as the new object has no components yet.
    g->activeInHierarchy_ = parent->gameObject->activeInHierarchy_;
  } else {
    scene->roots_.push_back(&g->transform_);
    g->activeInHierarchy_ = true;
  }
  return g;
}

std::vector<Transform*>* GameObject::RootList() { return scene_ ? &scene_->roots_ : nullptr; }

void GameObject::AddToRoots() {
  if (scene_) scene_->roots_.push_back(&transform_);
}

void GameObject::RemoveFromRoots() {
  if (!scene_) return;
  auto& r = scene_->roots_;
  auto it = std::find(r.begin(), r.end(), &transform_);
  if (it != r.end()) r.erase(it);
}

void GameObject::OnParentChanged() {
  Transform* p = transform_.Parent();
  if (p && p->gameObject->scene_ != scene_) {
    // Moving under an object of another scene moves the subtree into that scene.
    Scene* from = scene_;
    Scene* to = p->gameObject->scene_;
    // The subtree is collected before anything moves. The two scenes differ here, so adding to one
    // list does not invalidate the iterator into the other.
    std::vector<GameObject*> subtree;
    std::vector<Transform*> stack{&transform_};
    while (!stack.empty()) {
      Transform* t = stack.back();
      stack.pop_back();
      subtree.push_back(t->gameObject);
      for (Transform* c : t->children_) stack.push_back(c);
    }
    for (GameObject* g : subtree) {
      auto it = std::find_if(from->objects_.begin(), from->objects_.end(), [g](auto& u) { return u.get() == g; });
      if (it != from->objects_.end()) {
        to->objects_.push_back(std::move(*it));
        from->objects_.erase(it);
      }
      g->scene_ = to;
    }
  }
  // A root counts as having an active parent, so only its own flag decides.
  UpdateActiveInHierarchy(p ? p->gameObject->activeInHierarchy_ : true);
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  Transform* p = transform_.Parent();
  UpdateActiveInHierarchy(p ? p->gameObject->activeInHierarchy_ : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
  bool now = parentActive && activeSelf_;
  // Stops the walk where nothing changes: switching on a child under an inactive parent records
  // activeSelf_ but runs no hooks until the parent comes on.
  if (now == activeInHierarchy_) return;
  // Set before the hooks run, so they see the new state.
  activeInHierarchy_ = now;
  if (now) {
    ActivateComponents();
  } else {
    DeactivateComponents();
  }
  // Children may be re-parented by hooks; walk a copy.
  std::vector<Transform*> kids = transform_.children_;
  // Passes the current flag and not `now`, since a hook may have switched this object again. A
  // child that was moved elsewhere is skipped, because its new parent decides its state.
  for (Transform* c : kids) {
    if (c->parent_ == &transform_) c->gameObject->UpdateActiveInHierarchy(activeInHierarchy_);
  }
}

void GameObject::ActivateComponents() {
  World& w = World::Get();
  // Indexing survives a hook that attaches another component and grows the vector, and the new one
  // is reached too. The loop ends early if a hook deactivates the object.
  for (size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) w.Activate(components_[i].get());
}

void GameObject::DeactivateComponents() {
  World& w = World::Get();
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    w.Tasks().StopAll(c);  // deactivating the object stops its tasks; disabling a script does not
    w.Deactivate(c);
  }
}

// Takes ownership and sets both back pointers before any hook can use them. With runHooks false,
// or on an inactive object, activation is left for later.
Component* GameObject::Attach(std::unique_ptr<Component> c, bool runHooks) {
  Component* raw = c.get();
  raw->gameObject = this;
  raw->transform = &transform_;
  components_.push_back(std::move(c));
  if (runHooks && activeInHierarchy_) World::Get().Activate(raw);
  return raw;
}

namespace {
template <class F> GameObject* FirstObject(F&& pred) {
  for (auto& s : World::Get().Scenes())
    for (auto& o : s->Objects())
      if (pred(*o)) return o.get();
  return nullptr;
}
}  // namespace

GameObject* GameObject::Find(std::string_view n) {
  return FirstObject([n](GameObject& g) { return g.activeInHierarchy_ && g.name == n; });
}

GameObject* GameObject::FindWithTag(std::string_view t) {
  return FirstObject([t](GameObject& g) { return g.activeInHierarchy_ && g.tag == t; });
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view t) {
  std::vector<GameObject*> out;
  for (auto& s : World::Get().Scenes())
    for (auto& o : s->Objects())
      if (o->activeInHierarchy_ && o->tag == t) out.push_back(o.get());
  return out;
}

// For "House/Hall" the root must be named "House" and "Hall" is looked up beneath it. If that
// fails the search goes on, so a second root of the same name can still match. Unlike Find, it
// also returns inactive objects.
GameObject* GameObject::FindByPath(std::string_view path) {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (auto& s : World::Get().Scenes()) {
    for (Transform* r : s->roots_) {
      if (r->gameObject->name != head) continue;
      if (slash == std::string_view::npos) return r->gameObject;
      if (Transform* t = r->Find(path.substr(slash + 1))) return t->gameObject;
    }
  }
  return nullptr;
}

Component* GameObject::FindComponent(ComponentMatch match, bool includeInactive) {
  for (auto& s : World::Get().Scenes())
    for (auto& o : s->Objects()) {
      if (!includeInactive && !o->activeInHierarchy_) continue;
      // Components already being destroyed are passed over, even when inactive ones are wanted.
      for (auto& c : o->components_)
        if (!c->destroying_ && match(c.get())) return c.get();
    }
  return nullptr;
}

void GameObject::FindComponents(ComponentMatch match, bool includeInactive, std::vector<Component*>& out) {
  for (auto& s : World::Get().Scenes())
    for (auto& o : s->Objects()) {
      if (!includeInactive && !o->activeInHierarchy_) continue;
      for (auto& c : o->components_)
        if (!c->destroying_ && match(c.get())) out.push_back(c.get());
    }
}

void GameObject::Destroy(GameObject* obj) {
  if (obj) World::Get().QueueDestroy(obj);
}

void GameObject::Destroy(Component* c) {
  if (c) World::Get().QueueDestroy(c);
}

void GameObject::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  World& w = World::Get();
  // The whole tree is kept, not just obj, since a child cannot outlast the parent it hangs from.
  Transform* root = obj->transform_.Root();
  GameObject* g = root->gameObject;
  Scene& keep = w.PersistentScene();
  if (g->scene_ == &keep) return;
  Scene* from = g->scene_;
  // Must come before scene_ changes, because it edits the root list of the scene the object is in
  // at that moment; AddToRoots at the end then finds the persistent scene.
  g->RemoveFromRoots();
  std::vector<Transform*> stack{root};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    GameObject* o = t->gameObject;
    auto it = std::find_if(from->objects_.begin(), from->objects_.end(), [o](auto& u) { return u.get() == o; });
    if (it != from->objects_.end()) {
      // Moving the pointer leaves an empty slot in the old list, which is erased at once; the
      // object itself stays at its address, so raw pointers to it remain valid.
      keep.objects_.push_back(std::move(*it));
      from->objects_.erase(it);
    }
    o->scene_ = &keep;
    for (Transform* c : t->children_) stack.push_back(c);
  }
  g->AddToRoots();
}

}  // namespace hw
