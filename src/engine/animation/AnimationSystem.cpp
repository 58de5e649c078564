#include "engine/animation/AnimationSystem.h"

#include "engine/animation/Animator.h"
#include "engine/animation/ClipAnimation.h"

namespace hw {

void AnimationSystem::LateFrame() { EvaluateAll(); }

namespace {
// In the order they were enabled. An evaluation that disables the one evaluated (its object
// switched off by an IK handler, say) swaps the last one into its place, which then runs next.
template <class T> void TickAll(const InstanceList<T>& list) {
  for (size_t i = 0; i < list.size();) {
    T* item = list[i];
    item->Tick();
    if (i < list.size() && list[i] == item) ++i;
  }
}
}  // namespace

void AnimationSystem::EvaluateAll() {
  TickAll(Animator::Enabled());
  TickAll(ClipAnimation::Enabled());
}

}  // namespace hw
