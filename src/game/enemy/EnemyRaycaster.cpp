/*
 * Runs one sight test per frame, cheapest checks first: distance, then view angle, then a physics
 * ray. Any failed step clears objectOnTarget and ends the test, so that pointer holds only for the
 * frame just tested. A success raises the event, then stores the player's object and a position
 * the neighbour's agent can use. The day and night events only swap the distance that the first
 * check and the ray share.
 */
#include "game/enemy/EnemyRaycaster.h"

#include <algorithm>
#include <cmath>

#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "engine/scene/Transform.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/enemy/CalcNavMeshPathLength.h"
#include "game/player/M_FPSController.h"

HW_COMPONENT(EnemyRaycaster) {
  t.Field("layermask", &EnemyRaycaster::layermask)
      .Field("detectMinDistance", &EnemyRaycaster::detectMinDistance)
      .Field("dayVisibleDist", &EnemyRaycaster::dayVisibleDist)
      .Field("nightVisibleDist", &EnemyRaycaster::nightVisibleDist)
      .Field("fieldOfView", &EnemyRaycaster::fieldOfView)
      .Expose("objectOnTarget", &EnemyRaycaster::objectOnTarget)
      .Expose("lastSightPosition", &EnemyRaycaster::lastSightPosition)
      .Expose("sightings", &EnemyRaycaster::sightings)
      .ExposeGetter("seesPlayer", [](const EnemyRaycaster& r) { return r.objectOnTarget != nullptr; });
  hw::RegisterEvent("EnemyRaycaster.playerOnTarget", &EnemyRaycaster::playerOnTarget);
}

namespace {
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

bool IsBelow(const hw::Transform* t, const hw::Transform* root) {
  for (; t; t = t->Parent())
    if (t == root) return true;
  return false;
}
}  // namespace

EnemyRaycaster::EnemyRaycaster() = default;
EnemyRaycaster::~EnemyRaycaster() = default;

void EnemyRaycaster::OnCreate() {
  if (!hw::ClaimInstance(Instance, this)) return;
  SubscribeWhileEnabled(TimeNWeatherController::dayStart, &EnemyRaycaster::ChangeVisibleDist);
  SubscribeWhileEnabled(TimeNWeatherController::nightStart, &EnemyRaycaster::ChangeVisibleDist);
}

void EnemyRaycaster::OnStart() { BindPathCalc(); }

// Keeps the path helper while the agent is unchanged and rebuilds it otherwise. It builds one even
// for a null agent, so after this call the pointer is set, which Sight relies on when it
// dereferences it unchecked.
void EnemyRaycaster::BindPathCalc() {
  hw::NavMeshAgent* agent = AI_Enemy_Controller::Instance ? AI_Enemy_Controller::Instance->agent : nullptr;
  if (calcNavMeshPathLength && calcNavMeshPathLength->Agent() == agent) return;
  calcNavMeshPathLength = std::make_unique<CalcNavMeshPathLength>(agent);
}

// Both events land here and the flag decides, so it must hold its new value before either event is
// raised.
void EnemyRaycaster::ChangeVisibleDist() {
  detectMinDistance = TimeNWeatherController::day ? dayVisibleDist : nightVisibleDist;
}

void EnemyRaycaster::OnUpdate() { Sight(); }

bool EnemyRaycaster::Sight() {
  AI_Enemy_Controller* enemy = AI_Enemy_Controller::Instance;
  M_FPSController* player = M_FPSController::Instance;
  if (!enemy || !player || !player->playerTransform) {
    objectOnTarget = nullptr;
    return false;
  }
  hw::Transform* body = enemy->transform;
  hw::GameObject* playerObject = player->playerTransform->gameObject;
  const glm::vec3 enemyPos = body->Position();
  const glm::vec3 playerPos = player->playerTransform->Position();
  if (glm::distance(enemyPos, playerPos) > detectMinDistance) {
    objectOnTarget = nullptr;
    return false;
  }

  // Aims at the body rather than the feet: 1.5 above the player's position when standing, 0.5 when
  // crouched, so low cover can hide a crouching player.
  const glm::vec3 target = playerPos + kUp * (player->crouch ? 0.5f : 1.5f);
  const glm::vec3 eye = enemyPos + kUp * (enemy->agent ? enemy->agent->height : 0.0f);
  const glm::vec3 toTarget = target - eye;
  const float length = glm::length(toTarget);
  // With eye and target at the same spot there is no direction to normalise; looking forward
  // avoids a division by zero.
  const glm::vec3 dir = length > 1e-6f ? toTarget / length : body->Forward();

  // A chase looks all round: only a player exactly behind him is out of the cone.
  const float halfCone = enemy->state == EnemyState::Pursuit ? 180.0f : fieldOfView * 0.5f;
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN, hence
  // the clamp. With a fieldOfView of 160 a player 79 degrees off the forward axis passes and one
  // at 80 does not.
  const float angle = glm::degrees(std::acos(std::clamp(glm::dot(dir, body->Forward()), -1.0f, 1.0f)));
  if (!(angle < halfCone)) {
    objectOnTarget = nullptr;
    return false;
  }

  hw::RaycastHit hit;
  bool found = hw::Physics::Raycast(eye, dir, hit, detectMinDistance, layermask);
  // The eyes sit in his own head: a ray that starts inside his body or head goes on from
  // where it leaves them.
  if (found && IsBelow(hit.transform, body)) {
    const glm::vec3 from = hit.point + dir * 0.01f;
    // The second ray gets only what is left of the reach, so the total is still measured from the
    // eyes: at 50, a first hit 0.3 away restarts at 0.31 with 49.69 to go. The 0.01 step keeps it
    // from starting on the surface just hit.
    const float left = detectMinDistance - glm::distance(eye, from);
    found = left > 0.0f && hw::Physics::Raycast(from, dir, hit, left, layermask);
  }
  // What the player carries is the player too (an item in hand has its own collider).
  if (!found || !IsBelow(hit.transform, player->playerTransform)) {
    objectOnTarget = nullptr;
    return false;
  }

  // The chase starts from here and still reads the sight position of the frame before.
  playerOnTarget.Raise();
  ++sightings;
  objectOnTarget = playerObject;
  // The agent may have appeared or changed since OnStart, so the helper is checked again before
  // use.
  BindPathCalc();
  // A player standing where no complete path leads is remembered at their last point on the
  // navigation mesh instead.
  lastSightPosition = calcNavMeshPathLength->IsPathComplete(playerPos) ? playerPos : player->lastPointOnNavMesh;
  return true;
}
