#pragma once
// A wall switch for one lamp: a press of the interact button flips it. On, the switch's lever
// ("switch") takes its switched angles, the lamp's shade glows and the lamp's light object is
// shown; off, the reverse. Off at every start; the state is not stored. A shade's looks are
// its glow: disabledMat and enabledMat are the two glow colours.
#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "game/player/I_UsedObject.h"

namespace hw {
class MeshRenderer;
}

class SwitchController : public hw::Component, public I_UsedObject {
 public:
  void UsedProcess() override {}
  void InteractStart() override { UsedFromInteractBtn(); }
  virtual void UsedFromInteractBtn();

  bool IsOn() const { return isEnabled; }

  void OnStart() override;

 private:
  friend struct SwitchControllerFields;
  hw::Transform* switchTransform = nullptr;
  hw::GameObject* switchedObject = nullptr;
  glm::vec3 disabledMat{0.0f};
  glm::vec3 enabledMat{1.0f, 0.92f, 0.7f};
  hw::MeshRenderer* meshRenderer = nullptr;
  bool isEnabled = false;
  glm::vec3 startEuler{0.0f};
  glm::vec3 switchedEuler{0.0f};
};
