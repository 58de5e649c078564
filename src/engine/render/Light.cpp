/*
 * Registers Light's fields by name and keeps the shared list of enabled lights, which a light
 * joins in OnEnable and leaves in OnDisable.
 */
#include "engine/render/Light.h"

#include <algorithm>

#include "engine/scene/Registry.h"

namespace hw {

// The numbers must match the order of the enumerators in LightType.
HW_ENUM_NAMES(LightType, {{"Directional", 0}, {"Point", 1}, {"Spot", 2}});

HW_COMPONENT(Light) {
  t.Field("type", &Light::type)
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("range", &Light::range)
      .Field("spotAngle", &Light::spotAngle)
      .Field("shadows", &Light::shadows);
}

const std::vector<Light*>& Light::All() { return all_.Items(); }

Light::Light() = default;
Light::~Light() = default;

void Light::OnEnable() { all_.Add(this, slot_); }
void Light::OnDisable() { all_.Remove(slot_); }

}  // namespace hw
