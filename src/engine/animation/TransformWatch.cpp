/*
 * Records the parent-child links from a root down to watched transforms and later checks that each
 * link still holds.
 */
#include "engine/animation/TransformWatch.h"

#include <algorithm>

#include "engine/scene/Transform.h"

namespace hw {

bool TransformWatch::Watch(const Transform* root, const Transform* target) {
  if (!root || !target) return false;
  chain_.clear();
  for (const Transform* t = target; t != root; t = t->Parent()) {
    if (!t) return false;  // not below root
    chain_.push_back(t);
  }
  // From the root down, each link once.
  const Transform* parent = root;
  for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
    std::pair<const Transform*, const Transform*> link{parent, *it};
    // Targets below the same bone share their upper links, which need only one check.
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
    parent = *it;
  }
  return true;
}

// Root's own children are read first, so the caller must know that root is alive.
bool TransformWatch::Intact() const {
  for (const auto& [parent, child] : links_) {
    const auto& kids = parent->Children();
    if (std::find(kids.begin(), kids.end(), child) == kids.end()) return false;
  }
  return true;
}

}  // namespace hw
