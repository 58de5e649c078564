#pragma once
// Live wires in the basement: they spark and crackle while the player is near, until cut with
// the wire cutter. A cut wire is kept in the settings store (under its object's name, the
// tool's name as the value) and stays cut and silent on later starts.
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "game/player/I_UsedObject.h"

class WireController : public hw::Component, public I_UsedObject {
 public:
  static constexpr float kSparkDistance = 40.0f;

  hw::GameObject* wire = nullptr;        // default: child "Wire"
  hw::GameObject* wire_cuted = nullptr;  // default: child "Wire_Cuted"
  hw::AudioClipRef electricNoise;
  hw::GameObject* particleSysObj = nullptr;  // the sparks; default: child "BombFuse2"
  std::string toolName = "Wirecutter";

  void UsedProcess() override;
  void UsedProcessFromInteract() override;

  bool Cuted() const { return cuted_; }

  void OnStart() override;
  void OnLateUpdate() override;

 private:
  void HideSparks();

  hw::Transform* _transform = nullptr;
  bool cuted_ = false;
  bool sparking_ = false;  // the sparks show and the crackle is ours

  friend struct WireFields;
};
