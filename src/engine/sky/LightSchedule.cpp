/*
 * Turns the hour SkyController passes to enabled schedules into an on/off state, and touches the
 * Light found at creation only when that state changes.
 */
#include "engine/sky/LightSchedule.h"

#include <cmath>

#include "engine/render/Light.h"
#include "engine/scene/Registry.h"

namespace hw {

HW_COMPONENT(LightSchedule) {
  t.Field("onHour", &LightSchedule::onHour)
      .Range(0, 24)
      .Field("offHour", &LightSchedule::offHour)
      .Range(0, 24)
      .ExposeGetter("lit", [](const LightSchedule& s) { return s.Lit(); });
}

const std::vector<LightSchedule*>& LightSchedule::All() { return all_.Items(); }

bool LightSchedule::LitAt(float hour) const {
  // Hour 24 wraps to 0, so a 20 to 6 window stays lit there.
  const float h = std::fmod(hour, 24.0f);
  // Equal hours make an empty window: never lit.
  if (onHour <= offHour) return h >= onHour && h < offHour;
  return h >= onHour || h < offHour;
}

void LightSchedule::ApplyHour(float hour) {
  const int lit = LitAt(hour) ? 1 : 0;
  // The initial -1 matches neither state, so the first call always gets through.
  if (lit == lit_) return;
  lit_ = lit;
  if (light_) light_->SetEnabled(lit == 1);
}

void LightSchedule::OnCreate() { light_ = GetComponent<Light>(); }
void LightSchedule::OnEnable() { all_.Add(this, slot_); }
void LightSchedule::OnDisable() { all_.Remove(slot_); }

}  // namespace hw
