/*
 * Compares the player's distance with a limit late in each frame and switches the chosen component
 * only when the answer changes. The disable flag holds the last state sent, so SetEnabled is
 * called on a crossing, not every frame.
 */
#include "game/devices/ComponentDisableByDistance.h"

#include <glm/glm.hpp>

#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "game/player/M_FPSController.h"

struct ComponentDisableByDistanceFields {
  static void Describe(hw::TypeBuilder<ComponentDisableByDistance>& t) {
    using C = ComponentDisableByDistance;
    t.Field("disablingComponent", &C::disablingComponent)
        .Field("distanceToDisable", &C::distanceToDisable)
        .Range(0.0, 1e6)
        .Field("centerPoint", &C::centerPoint)
        .Expose("disable", &C::disable)
        .Expose("distance", &C::distance);
  }
};

HW_COMPONENT(ComponentDisableByDistance) { ComponentDisableByDistanceFields::Describe(t); }

void ComponentDisableByDistance::OnStart() {
  _transform = transform;
  disable = false;
}

void ComponentDisableByDistance::OnLateUpdate() {
  if (!disablingComponent || !_transform) return;
  M_FPSController* player = M_FPSController::Instance;
  if (!player || !player->playerTransform) return;
  const hw::Transform* centre = centerPoint ? centerPoint : _transform;
  distance = glm::length(centre->Position() - player->playerTransform->Position());
  const bool far = distance > distanceToDisable;
  // With a limit of 20, going from 19 to 21 makes far differ from disable and switches the
  // component off; moving on to 25 changes nothing.
  if (far == disable) return;
  disable = far;
  disablingComponent->SetEnabled(!far);
}

void ComponentDisableByDistance::EnableAndStop() {
  // Switches on only what this script switched off; a component disabled elsewhere stays as it is.
  if (disablingComponent && disable) disablingComponent->SetEnabled(true);
  disable = false;
  SetEnabled(false);
}
