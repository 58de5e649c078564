/*
 * Compares the player's distance from a centre with a limit on each late update and acts when the
 * player crosses it. OnStart caches the group's renderers once, leaving out those of items, and
 * gives each a destroy hook that blanks its slot, so the list keeps its length and order while the
 * switching task walks it. A crossing stops the running task and starts a new one in the other
 * direction.
 */
#include "game/devices/RenderDisableByDistance.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "game/inventory/EditorInventoryItem.h"
#include "game/player/M_FPSController.h"

struct RenderDisableByDistanceFields {
  static void Describe(hw::TypeBuilder<RenderDisableByDistance>& t) {
    using R = RenderDisableByDistance;
    t.Field("distanceToDisable", &R::distanceToDisable)
        .Range(0.0, 1e6)
        .Field("objByFrame", &R::objByFrame)
        .Range(1, 100000)
        .Field("centerPoint", &R::centerPoint)
        .Expose("disable", &R::disable)
        .Expose("distance", &R::distance);
  }
};

HW_COMPONENT(RenderDisableByDistance) { RenderDisableByDistanceFields::Describe(t); }

namespace {
// Whether the renderer belongs to an item: its own object or one between it and the group.
bool InItem(hw::Transform* t, const hw::Transform* group) {
  for (; t; t = t->Parent()) {
    if (t->gameObject->GetComponent<EditorInventoryItem>()) return true;
    if (t == group) break;
  }
  return false;
}
}  // namespace

RenderDisableByDistance::~RenderDisableByDistance() {
  // self_ is still empty if OnStart never ran.
  if (self_) *self_ = nullptr;
}

void RenderDisableByDistance::OnStart() {
  _transform = transform;
  self_ = std::make_shared<RenderDisableByDistance*>(this);
  std::vector<hw::MeshRenderer*> all;
  gameObject->GetComponentsInChildren(all, true);
  meshRenderers.clear();
  meshRenderers.reserve(all.size());
  for (hw::MeshRenderer* r : all) {
    if (InItem(r->transform, transform)) continue;  // items are never hidden
    const size_t slot = meshRenderers.size();
    meshRenderers.push_back(r);
    // The hook holds a weak reference, so renderers don't keep the shared cell alive. It remembers
    // an index, which stays right because slots are blanked, not erased.
    std::weak_ptr<RenderDisableByDistance*> owner = self_;
    r->AddDestroyHook([owner, slot] {
      if (auto p = owner.lock(); p && *p) (*p)->meshRenderers[slot] = nullptr;
    });
  }
}

void RenderDisableByDistance::OnLateUpdate() {
  M_FPSController* player = M_FPSController::Instance;
  if (!player || !player->playerTransform || !_transform) return;
  const hw::Transform* centre = centerPoint ? centerPoint : _transform;
  distance = glm::length(centre->Position() - player->playerTransform->Position());
  const bool far = distance > distanceToDisable;
  // With the default 75, a distance of 75.0 is still near and 75.1 is far. The flag starts as
  // false, matching renderers that start out shown.
  if (far == disable) return;  // same side of the line as last frame: nothing to do
  disable = far;
  // A switch still in progress must end first, or two tasks would set the same renderers to
  // opposite states.
  StopTask(switchCor_);
  switchCor_ = StartTask(SwitchCor(!far), "SwitchCor");
}

void RenderDisableByDistance::ShowAllAndStop() {
  // Stopped before the loop, or a half-done hide would go on hiding renderers just shown here.
  StopTask(switchCor_);
  for (hw::MeshRenderer* r : meshRenderers)
    if (r) r->SetEnabled(true);
  disable = false;
  SetEnabled(false);
}

hw::Task RenderDisableByDistance::SwitchCor(bool on) {
  // At least 1, since the remainder below would otherwise divide by zero.
  const int perFrame = std::max(objByFrame, 1);
  for (size_t n = 0; n < meshRenderers.size(); ++n) {
    if (hw::MeshRenderer* r = meshRenderers[n]) r->SetEnabled(on);
    // With 10 a frame, slot 0 goes alone, then slots 1 to 10, then 11 to 20.
    if (n % size_t(perFrame) == 0) co_await hw::NextFrame();
  }
}
