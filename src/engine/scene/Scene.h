#pragma once
// A loaded scene: the objects it owns, its root order, and what to do when it unloads.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hw {

class GameObject;
class Transform;

class Scene {
 public:
  explicit Scene(std::string name) : name(std::move(name)) {}
  Scene(const Scene&) = delete;
  ~Scene();

  const std::string name;
  bool persistent = false;  // the holder of objects kept across loads

  const std::vector<Transform*>& Roots() const { return roots_; }
  const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects_; }
  size_t ObjectCount() const { return objects_.size(); }
  // Called once, in order, when this scene unloads (singletons clear their Instance here).
  void OnUnload(std::function<void()> fn) { unloadHooks_.push_back(std::move(fn)); }

 private:
  friend class GameObject;
  friend class Transform;
  friend class World;
  friend class SceneManager;
  template <class F> friend GameObject* FirstObjectIn(F&&);
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Transform*> roots_;
  std::vector<std::function<void()>> unloadHooks_;
  bool unloading_ = false;
  bool building_ = false;  // still being bound: nothing in it has run yet
};

}  // namespace hw
