#pragma once
// The final zone, where the police wait once the children are free: the player reaching it
// while "RiseUp" runs ends the game (the HUD's final screen), and the neighbour no longer
// notices them. Its object stays inactive until the elevator brings the children up.
#include "engine/scene/Component.h"

class PoliceZoneHelper : public hw::Component {
 public:
  // Activates the zone's object (what the elevator does during "RiseUp").
  void Activate();

  void OnTriggerEnter(hw::Collider* other) override;
};
