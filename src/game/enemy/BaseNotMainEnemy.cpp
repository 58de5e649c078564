#include "game/enemy/BaseNotMainEnemy.h"

#include "engine/scene/Registry.h"

HW_COMPONENT(BaseNotMainEnemy) {}

void BaseNotMainEnemy::Hearing(const NoiseInfo& /*noise*/) {}
