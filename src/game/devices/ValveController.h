#pragma once
// The boiler's valve: held with the interact button, it turns; the turns add up over holds,
// and the hold that reaches two full turns sets the boiler off ten seconds later. The burst is
// kept in the settings store ("boilerDestroyed"), so a later start finds the boiler gone.
#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/tasks/Task.h"
#include "game/player/I_UsedObject.h"

#include <glm/glm.hpp>

class BoilerHelper;

class ValveController : public hw::Component, public I_UsedObject {
 public:
  static constexpr float kMaxAngle = 720.0f;
  static constexpr float kNoiseLevel = 0.25f;
  static constexpr float kExplosionDelay = 10.0f;

  float angle = 0.0f;     // degrees turned so far
  float rotSpeed = 1.0f;  // degrees per second
  hw::Transform* valveTransform = nullptr;
  hw::AudioClipRef squeakSound;

  void UsedProcess() override {}
  void InteractStart() override;
  void InteractStop() override { StopUsedProcess(); }
  // The interact hold turns the valve; it has no key hole to peek through.
  bool OffersHold() const override { return false; }

  bool Used() const { return used; }
  bool BoilerDestroyed() const { return boilerDestroyed; }

  void OnCreate() override;

 private:
  hw::Task UsedProcessCor();
  void StopUsedProcess();
  hw::Task ExplosionCor();

  hw::TaskHandle usedProcessCor;
  bool used = false;
  BoilerHelper* boilerHelper = nullptr;
  bool boilerDestroyed = false;
  glm::vec3 startAngles_{0.0f};  // the wheel's authored local angles; the roll adds the turns

  friend struct ValveFields;
};
