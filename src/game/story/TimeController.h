#pragma once
// Counts seconds of play into the settings store ("GameTime"). The count follows scaled
// time, so a paused game does not count.
#include "engine/scene/Component.h"

class TimeController : public hw::Component {
 public:
  // Adds one second to "GameTime".
  void TimeInGameCounter();

  void OnStart() override;
};
