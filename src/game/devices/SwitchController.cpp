/*
 * Keeps a lever, a glowing shade and a lamp object in step with one flag. OnStart records the
 * lever's resting angles and puts shade and lamp into the off state; each use then flips the flag
 * and sets all three from it. Any of the three may be absent and the others still work.
 */
#include "game/devices/SwitchController.h"

#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"

struct SwitchControllerFields {
  static void Describe(hw::TypeBuilder<SwitchController>& t) {
    using C = SwitchController;
    t.Field("switchedObject", &C::switchedObject)
        .Field("disabledMat", &C::disabledMat)
        .Field("enabledMat", &C::enabledMat)
        .Field("switchedEuler", &C::switchedEuler)
        .Expose("isEnabled", &C::isEnabled)
        .Method("UsedFromInteractBtn", &C::UsedFromInteractBtn);
  }
};

HW_COMPONENT(SwitchController) { SwitchControllerFields::Describe(t); }

void SwitchController::OnStart() {
  switchTransform = transform->Find("switch");
  // Read before the first press, as this is the pose that switching off returns to.
  if (switchTransform) startEuler = switchTransform->LocalEulerAngles();
  if (switchedObject) {
    // The shade is the renderer on the parent of the switched object, so a lamp without a parent
    // has no glow.
    if (hw::Transform* parent = switchedObject->transform->Parent())
      meshRenderer = parent->gameObject->GetComponent<hw::MeshRenderer>();
    switchedObject->SetActive(false);
  }
  if (meshRenderer) meshRenderer->SetEmission(disabledMat);
}

void SwitchController::UsedFromInteractBtn() {
  isEnabled = !isEnabled;
  if (switchTransform) switchTransform->SetLocalEulerAngles(isEnabled ? switchedEuler : startEuler);
  if (meshRenderer) meshRenderer->SetEmission(isEnabled ? enabledMat : disabledMat);
  if (switchedObject) switchedObject->SetActive(isEnabled);
}
