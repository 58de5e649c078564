#pragma once
// A television: switched on (enabled), it plays a random programme at the effects volume.
#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

namespace hw {
class AudioSource;
}

class TV_CONTROLLER : public hw::Component {
 public:
  std::vector<hw::AudioClipRef> audioClips;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  hw::AudioSource* audioSource = nullptr;
  uint64_t createdFrame_ = 0;
};
