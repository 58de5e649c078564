#pragma once
// The lattice across the way to the cage room: sawn through with the hacksaw, held on the
// use button, it falls. Sawing is as loud as anything the player does. A sawn lattice is kept
// in the settings store (its name + "_sawed") and is gone on later starts.
#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/tasks/Task.h"
#include "game/player/I_UsedObject.h"

namespace hw {
class ClipAnimation;
}

class LatticeController : public hw::Component, public I_UsedObject {
 public:
  static constexpr const char* invObjName = "Hacksaw";
  static constexpr float kNoiseLevel = 1.0f;

  hw::Transform* _transform = nullptr;
  float progress = 0.0f;
  float speed = 1.0f;  // per second
  float maxProgress = 100.0f;
  hw::AudioClipRef workSound, ringingSound;
  hw::ClipAnimation* _anim = nullptr;  // on its own object; its default clip is the fall

  void UsedProcess() override;
  void UsedProcessFromInteract() override;
  void UseGrabUp() override { StopUsedProcess(); }

  bool Sawing() const { return sawing; }
  bool Sawed() const { return sawed; }

  void OnCreate() override;
  void OnStart() override;

 private:
  hw::Task UsedProcessCor();
  void StopUsedProcess();
  hw::Task FallCor();
  std::string SavedKey() const;

  bool sawing = false;
  bool sawed = false;
  bool falling_ = false;  // the fall runs: no second one
  hw::TaskHandle usedProcessCor;

  friend struct LatticeFields;
};
