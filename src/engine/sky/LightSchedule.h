#pragma once
// A light switched by the hour: the Light on the same object burns from onHour to offHour
// (onHour > offHour spans midnight, as a street lamp does) and is off the rest of the day.
// The scene's SkyController applies the hour each frame; a scene without one leaves the
// light as authored.
#include "engine/scene/Component.h"
#include "engine/scene/InstanceList.h"

namespace hw {

class Light;

class LightSchedule : public Component {
 public:
  float onHour = 20.0f;
  float offHour = 6.0f;

  // Whether the light burns at an hour.
  bool LitAt(float hour) const;
  // Switches the light for the hour (only when that changes it).
  void ApplyHour(float hour);
  Light* Target() const { return light_; }
  bool Lit() const { return lit_ == 1; }

  static const std::vector<LightSchedule*>& All();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  static inline InstanceList<LightSchedule> all_;
  InstanceSlot slot_;
  Light* light_ = nullptr;
  int lit_ = -1;  // -1 until first applied
};

}  // namespace hw
