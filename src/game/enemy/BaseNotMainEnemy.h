#pragma once
// A guard animal of the danger zone. For now only its ear: every broadcast noise reaches it
// through Hearing, which a guard's own behaviour overrides.
#include "engine/scene/Component.h"
#include "game/enemy/NoiseInfo.h"

class BaseNotMainEnemy : public hw::Component {
 public:
  virtual void Hearing(const NoiseInfo& noise);
};
