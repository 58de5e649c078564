#pragma once
// A node of the scene tree: name, tag, layer, active flag, transform and components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Tag.h"
#include "engine/scene/Transform.h"

namespace hw {

class Scene;

class GameObject {
 public:
  // Creates an object in the active scene (or under parent, in the parent's scene).
  static GameObject* Create(std::string name, Transform* parent = nullptr);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  std::string name;
  Tag tag;          // empty: untagged
  int layer = 0;    // 0..31
  Transform* const transform = &transform_;

  Scene* GetScene() const { return scene_; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool on);
  bool IsDestroyed() const { return destroyQueued_; }
  bool CompareTag(std::string_view t) const { return tag == t; }
  // Per-frame code compares interned ids (Tag.h).
  bool CompareTag(TagId id) const { return tag.Id() == id; }

  template <class T, class... Args> T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  // Adds an already built component (the scene loader binds fields before attaching).
  Component* Attach(std::unique_ptr<Component> c, bool runHooks = true);

  template <class T> T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) return t;
    return nullptr;
  }
  template <class T> void GetComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) out.push_back(t);
  }
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* ch : transform_.Children())
      if (T* t = ch->gameObject->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents<T>(out);
    for (Transform* ch : transform_.Children()) ch->gameObject->GetComponentsInChildren<T>(out, includeInactive);
  }
  template <class T> T* GetComponentInParent() const {
    for (const GameObject* g = this; g; g = g->transform_.Parent() ? g->transform_.Parent()->gameObject : nullptr)
      if (T* t = g->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // Look-ups over every loaded scene.
  static GameObject* Find(std::string_view name);  // active objects only
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
  // "A/B/C" from a scene root, inactive objects included.
  static GameObject* FindByPath(std::string_view path);
  // The first script of type T (a class or an interface), over every loaded scene in load
  // order and each scene's objects in creation order. Disabled scripts count; scripts on
  // inactive objects only with includeInactive.
  template <class T> static T* FindObjectOfType(bool includeInactive = false) {
    return dynamic_cast<T*>(FindComponent(&IsA<T>, includeInactive));
  }
  template <class T> static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<Component*> found;
    FindComponents(&IsA<T>, includeInactive, found);
    std::vector<T*> out;
    out.reserve(found.size());
    for (Component* c : found) out.push_back(dynamic_cast<T*>(c));
    return out;
  }

  // Destruction takes effect at the end of the frame.
  static void Destroy(GameObject* obj);
  static void Destroy(Component* c);
  // Keeps a root object alive across scene loads.
  static void DontDestroyOnLoad(GameObject* obj);

 private:
  friend class Transform;
  friend class Scene;
  friend class World;
  GameObject(std::string n, Scene* scene);

  template <class T> static bool IsA(const Component* c) { return dynamic_cast<const T*>(c) != nullptr; }
  using ComponentMatch = bool (*)(const Component*);
  static Component* FindComponent(ComponentMatch match, bool includeInactive);
  static void FindComponents(ComponentMatch match, bool includeInactive, std::vector<Component*>& out);

  void AddToRoots();
  void RemoveFromRoots();
  std::vector<Transform*>* RootList();
  void OnParentChanged();
  void UpdateActiveInHierarchy(bool parentActive);
  void ActivateComponents();
  void DeactivateComponents();

  Transform transform_{this};
  Scene* scene_ = nullptr;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyQueued_ = false;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T> T* Component::GetComponent() const { return gameObject->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const {
  return gameObject->GetComponentInChildren<T>(inc);
}
template <class T> T* Component::GetComponentInParent() const { return gameObject->GetComponentInParent<T>(); }

}  // namespace hw
