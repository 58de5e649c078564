#include "engine/render/Light.h"

#include <algorithm>

#include "engine/scene/Registry.h"

namespace hw {

HW_ENUM_NAMES(LightType, {{"Directional", 0}, {"Point", 1}, {"Spot", 2}});

HW_COMPONENT(Light) {
  t.Field("type", &Light::type)
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("range", &Light::range)
      .Field("spotAngle", &Light::spotAngle)
      .Field("shadows", &Light::shadows);
}

namespace {
std::vector<Light*>& AllList() {
  static std::vector<Light*> all;
  return all;
}
}  // namespace

const std::vector<Light*>& Light::All() { return AllList(); }

Light::Light() { AllList().push_back(this); }

Light::~Light() {
  auto& all = AllList();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

}  // namespace hw
