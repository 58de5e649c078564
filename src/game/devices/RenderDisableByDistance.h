#pragma once
// Hides every mesh renderer of a building or prop group while the player is farther than
// `distanceToDisable` from its centre, and shows them again when the player comes back. The
// switching is spread over frames (`objByFrame` a frame) so no frame pays for the whole group.
// Items lying in the group are never hidden.
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/tasks/Task.h"

namespace hw {
class MeshRenderer;
class Transform;
}  // namespace hw

class RenderDisableByDistance : public hw::Component {
 public:
  float distanceToDisable = 75.0f;  // metres; exactly at it counts as near
  int objByFrame = 10;              // renderers switched per frame, at least 1
  hw::Transform* centerPoint = nullptr;  // where distance is measured from; this object if unset
  // Filled before the first frame. A renderer destroyed meanwhile leaves a null slot.
  std::vector<hw::MeshRenderer*> meshRenderers;

  bool Hidden() const { return disable; }
  // Shows the whole group at once and stops the script (a view that is not the player's).
  void ShowAllAndStop();

  ~RenderDisableByDistance() override;
  void OnStart() override;
  void OnLateUpdate() override;

 private:
  hw::Task SwitchCor(bool on);

  hw::Transform* _transform = nullptr;
  bool disable = false;
  float distance = 0.0f;
  hw::TaskHandle switchCor_;
  // Held by the renderers' destroy hooks, so a hook never reaches a script that is gone.
  std::shared_ptr<RenderDisableByDistance*> self_;

  friend struct RenderDisableByDistanceFields;
};
