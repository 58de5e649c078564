#include "game/enemy/NoiseController.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "engine/scene/Transform.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/enemy/BaseNotMainEnemy.h"

HW_COMPONENT(NoiseController) {
  t.Expose("noiseCount", &NoiseController::noiseCount)
      .ExposeGetter("noisePosition", [](const NoiseController& c) { return c.noiseInfo.noisePosition; })
      .ExposeGetter("noiseLevel", [](const NoiseController& c) { return c.noiseInfo.noiseLevel; })
      .ExposeGetter("guards", [](const NoiseController& c) { return int(c.notMainEnemyList.size()); });
}

namespace {
// While a scene loads every object is built before any is activated, so a guard later in
// the file is not active yet: it counts when nothing above it is switched off.
bool WillBeActive(const hw::GameObject* g) {
  for (const hw::Transform* t = g->transform; t; t = t->Parent())
    if (!t->gameObject->ActiveSelf()) return false;
  return true;
}
}  // namespace

void NoiseController::OnCreate() {
  if (!hw::ClaimInstance(Instance, this)) return;
  notMainEnemyList.clear();
  const hw::Scene* scene = gameObject->GetScene();
  for (BaseNotMainEnemy* g : hw::GameObject::FindObjectsOfType<BaseNotMainEnemy>(true))
    if (g->gameObject->GetScene() == scene && WillBeActive(g->gameObject)) notMainEnemyList.push_back(g);
}

void NoiseController::NoiseInfo(const ::NoiseInfo& info) {
  // A copy: a reaction may make a noise of its own (a door slammed), which overwrites the
  // stored one while this one is still being handed round.
  const ::NoiseInfo noise = info;
  noiseInfo = noise;
  ++noiseCount;
  if (AI_Enemy_Controller::Instance) AI_Enemy_Controller::Instance->NoiseReaction(noise);
  for (BaseNotMainEnemy* g : notMainEnemyList)
    if (g) g->Hearing(noise);
}
