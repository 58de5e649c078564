#pragma once
// The tree that can be felled across the danger zone's fence: worked with either of two tools
// held on the use button, the second twice as fast. A felled tree keeps its fallen pitch in the
// settings store under its objID and lies felled on later starts.
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/tasks/Task.h"
#include "game/player/I_UsedObject.h"

namespace hw {
class ClipAnimation;
}

class CutDownTreeController : public hw::Component, public I_UsedObject {
 public:
  static constexpr float kFallenPitch = -66.8f;
  static constexpr float kNoiseLevel = 1.0f;

  float cutDownProgress = 0.0f;  // 0..1
  float speed = 0.1f;            // per second with the first tool
  hw::AudioClipRef firstSound, secondSound, fallSound;
  std::string nameOfFirstSuitableObj, nameOfSecondSuitableObj;
  hw::ClipAnimation* _animation = nullptr;  // plays "Fall"

  void UsedProcess() override;
  void UsedProcessFromInteract() override;
  void UseGrabUp() override { StopUsedProcess(); }

  bool Cutting() const { return cutting_; }
  bool Felled() const;
  const std::string& ObjID() const { return objID; }

  void OnCreate() override;
  void OnStart() override;

 private:
  hw::Task UsedProcessCor(float rate, hw::AudioClipRef sound);
  void StopUsedProcess();

  hw::TaskHandle usedProcessCor;
  std::string objID;  // authored once per tree; the store's key of its fallen state
  bool cutting_ = false;

  friend struct TreeFields;
};
