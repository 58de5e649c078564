#pragma once
// Whether transforms found below a root are still there, checked without touching any that
// may have been freed: each link is looked up in its parent's live children, from the root
// down, so a parent is known alive before its children list is read. Animations keep raw
// pointers to the objects they move; this tells them when one was destroyed (or moved out
// from under the root) so they bind again instead of writing through a dangling pointer.
#include <utility>
#include <vector>

namespace hw {

class Transform;

class TransformWatch {
 public:
  void Clear() { links_.clear(); }
  // Watches target, a live transform at or below root. False (nothing watched) otherwise.
  bool Watch(const Transform* root, const Transform* target);
  // Every watched transform is still where it was found. Pointer compares only.
  bool Intact() const;
  bool Empty() const { return links_.empty(); }

 private:
  // Top-down: every link's parent is the root or the child of an earlier link.
  std::vector<std::pair<const Transform*, const Transform*>> links_;
  std::vector<const Transform*> chain_;  // scratch for Watch
};

}  // namespace hw
