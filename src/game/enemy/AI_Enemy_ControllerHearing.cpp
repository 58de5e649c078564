// The neighbour's hearing: which noises reach him, how strongly, and what he does about them.
#include <algorithm>

#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/Transform.h"
#include "engine/tasks/Time.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/enemy/CalcNavMeshPathLength.h"
#include "game/enemy/DangerousZoneController.h"
#include "game/enemy/SafeZoneController.h"
#include "game/player/M_FPSController.h"

namespace {
// His scene's first frames settle things (the player put on the ground): nothing is heard.
constexpr uint64_t kDeafFrames = 30;
// Noises nearer than this are under his nose: he does not walk to them.
constexpr float kMinNoiseDistance = 3.0f;

struct Thresholds {
  float walk;  // strictly above: walk to the noise
  float run;   // at or above: run
};
constexpr Thresholds kDay{0.14f, 0.5f};
constexpr Thresholds kNight{0.1f, 0.3f};
}  // namespace

float AI_Enemy_Controller::HearingNoise(const NoiseInfo& info) {
  if (maxHearingDistance <= 0.0f) return noiseByDistance.Evaluate(0.0f);
  float walk = calcNavMeshPathLength ? calcNavMeshPathLength->CalcPathLength(info.noisePosition)
                                     : glm::distance(transform->Position(), info.noisePosition);
  walk = std::clamp(walk, 0.0f, maxHearingDistance);
  return noiseByDistance.Evaluate((maxHearingDistance - walk) / maxHearingDistance * info.noiseLevel);
}

void AI_Enemy_Controller::NoiseReaction(const NoiseInfo& info) {
  if (hw::Time::frameCount < createdFrame_ + kDeafFrames) return;
  if (state == EnemyState::CatchUP || state == EnemyState::Pursuit || IsIncapacitated(state)) return;
  if (SafeZoneController::onSafeZone) return;
  // By day he only minds what happens in the danger zone; at night everything.
  const bool isDay = TimeNWeatherController::day;
  if (isDay && !DangerousZoneController::Contains(info.noisePosition)) return;
  if (!calcNavMeshPathLength) return;  // not started yet: no way to judge a walk

  // A noise he cannot walk to is looked for where the player last stood on the mesh.
  NoiseInfo noise = info;
  if (!calcNavMeshPathLength->IsPathComplete(noise.noisePosition)) {
    if (!M_FPSController::Instance) return;
    noise.noisePosition = M_FPSController::Instance->lastPointOnNavMesh;
    if (!calcNavMeshPathLength->IsPathComplete(noise.noisePosition)) return;
  }
  if (glm::distance(transform->Position(), noise.noisePosition) < kMinNoiseDistance) return;

  tempNoisePos = glm::vec3(0.0f);
  const float h = HearingNoise(noise);
  const glm::vec3& at = noise.noisePosition;

  if (state == EnemyState::WatchTV || state == EnemyState::Sleep) {
    if (h > (state == EnemyState::WatchTV ? 0.35f : 0.5f)) {
      // A stand-up already running (or the sit-down) takes the new place on its way.
      if (!standProcess && !sitProcess) StartStandUp(EnemyState::RunToPoint, at);
      tempNoisePos = at;
    }
    return;
  }

  const Thresholds& th = isDay ? kDay : kNight;
  if (h >= th.run) {
    if (state == EnemyState::RunToPoint) {
      if (agent) agent->SetDestination(at);
      walkDestination = at;
    } else {
      StopCurrentRunNextCor(EnemyState::RunToPoint, at, true);
    }
  } else if (h > th.walk) {
    // A running neighbour does not turn for a quieter noise; a walking one turns without
    // starting his walk over.
    if (state == EnemyState::RunToPoint) return;
    if (state == EnemyState::WalkToPoint) {
      if (agent) agent->SetDestination(at);
      walkDestination = at;
    } else {
      StopCurrentRunNextCor(EnemyState::WalkToPoint, at, true);
    }
  }
}
