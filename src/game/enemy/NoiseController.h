#pragma once
// Where every noise of the game goes: writing NoiseInfo stores it and hands it to the
// neighbour's hearing, then to every guard's, in that order, synchronously.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "game/enemy/NoiseInfo.h"

class BaseNotMainEnemy;

class NoiseController : public hw::Component {
 public:
  static inline hw::Static<NoiseController*> Instance{nullptr};

  // The last noise.
  ::NoiseInfo noiseInfo;
  // The guards present when the controller was created.
  std::vector<BaseNotMainEnemy*> notMainEnemyList;
  // Noises broadcast so far (scripted play and the developer's overlay count them).
  int noiseCount = 0;

  const ::NoiseInfo& NoiseInfo() const { return noiseInfo; }
  // Stores and broadcasts a noise.
  void NoiseInfo(const ::NoiseInfo& info);

  void OnCreate() override;
};
