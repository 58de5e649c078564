#pragma once
// The playground's trigger: arriving there to meet the friends finds nobody ("Strange"), and
// the search for the children begins.
#include "engine/scene/Component.h"

class PlayGroundStoryHelper : public hw::Component {
 public:
  void OnTriggerEnter(hw::Collider* other) override;
};
