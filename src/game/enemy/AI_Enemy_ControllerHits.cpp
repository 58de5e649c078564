// The neighbour hit by a thrown item or a dart: the five entry points that turn a hit into a
// state, and the three recoveries (dizzy, knocked down, tranquilized) that end in Wait.
#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/scene/Transform.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/player/M_FPSController.h"

namespace {
constexpr uint32_t kForward = hw::Animator::ParamId("Forward");
constexpr uint32_t kTurn = hw::Animator::ParamId("Turn");
constexpr uint32_t kDizzy = hw::Animator::ParamId("Dizzy");
constexpr uint32_t kFallForward = hw::Animator::ParamId("FallForward");
constexpr uint32_t kFallBack = hw::Animator::ParamId("FallBack");
constexpr uint32_t kTranquilized = hw::Animator::ParamId("Tranquilized");
constexpr uint32_t kStandUp = hw::Animator::ParamId("StandUp");

// Already down, or catching the player: a hit changes nothing and prolongs nothing.
bool HitIgnored(EnemyState s) { return IsIncapacitated(s) || s == EnemyState::CatchUP; }
}  // namespace

AI_Direction AI_Enemy_Controller::FallDirectionFor(const glm::vec3& momentum, const glm::vec3& forward) {
  const glm::vec3 v(momentum.x, 0.0f, momentum.z);
  const glm::vec3 f(forward.x, 0.0f, forward.z);
  // Past 90 degrees from where he faces the object came at his front: he goes over backwards.
  return glm::dot(v, f) < 0.0f ? AI_Direction::Back : AI_Direction::Forward;
}

void AI_Enemy_Controller::TakeHit(EnemyState next, const glm::vec3& dest) {
  // A chase a hit ends gives back his own pace, as every other end of a chase does.
  if (state == EnemyState::Pursuit) {
    SetChaseMultipliers(1.0f);
    passingDoor = nullptr;
  }
  StopCurrentRunNextCor(next, dest, true, currentTask);
}

void AI_Enemy_Controller::HeadAttackReactions(const glm::vec3& v) {
  ++hitsTaken;
  lastHitMomentum = v;
  const float m = glm::length(v);
  if (HitIgnored(state) || m < 1.0f) return;
  dizzyTime = std::clamp(7.0f * m, 0.0f, 120.0f);
  fallDirection = FallDirectionFor(v, enemyTransform ? enemyTransform->Forward() : transform->Forward());
  TakeHit(m < 5.0f ? EnemyState::Dizzy : EnemyState::Paralized, glm::vec3(0.0f));
}

void AI_Enemy_Controller::BodyAttackReactions(const glm::vec3& v) {
  ++hitsTaken;
  lastHitMomentum = v;
  const float m = glm::length(v);
  if (HitIgnored(state) || m < 1.0f) return;
  dizzyTime = std::clamp(m, 0.0f, 30.0f);
  fallDirection = FallDirectionFor(v, enemyTransform ? enemyTransform->Forward() : transform->Forward());
  TakeHit(m < 8.0f ? EnemyState::Dizzy : EnemyState::Paralized, glm::vec3(0.0f));
}

void AI_Enemy_Controller::StickyDartAttackHeadReactions(const glm::vec3& v) {
  ++hitsTaken;
  lastHitMomentum = v;
  if (HitIgnored(state)) return;
  // Even a dart that barely moves sticks: the glue, not the blow, stuns him.
  dizzyTime = std::clamp(3.0f * glm::length(v), 45.0f, 90.0f);
  TakeHit(EnemyState::Dizzy, glm::vec3(0.0f));
}

void AI_Enemy_Controller::StickyDartAttackBodyReactions(const glm::vec3& v) {
  ++hitsTaken;
  lastHitMomentum = v;
  if (HitIgnored(state) || glm::length(v) < 1.0f) return;
  const glm::vec3 to = M_FPSController::Instance ? M_FPSController::Instance->lastPointOnNavMesh : transform->Position();
  TakeHit(EnemyState::RunToPoint, to);
}

void AI_Enemy_Controller::TranquilizerAttack() {
  ++hitsTaken;
  lastHitMomentum = glm::vec3(0.0f);
  if (HitIgnored(state)) return;
  TakeHit(EnemyState::Tranquilized, glm::vec3(0.0f));
}

// ---- the recoveries -----------------------------------------------------------------------------

hw::Task AI_Enemy_Controller::HitStopCor() {
  StartBrake();
  if (animator) {
    animator->SetFloat(kForward, 0.0f);
    animator->SetFloat(kTurn, 0.0f);
  }
  // His legs come to rest with the brake; nothing else moves him while he is down.
  while (braking) {
    StepDriver(glm::vec3(0.0f));
    co_await hw::NextFrame();
  }
  if (animator) {
    animator->SetFloat(kForward, 0.0f);
    animator->SetFloat(kTurn, 0.0f);
  }
}

hw::Task AI_Enemy_Controller::PulseCor(uint32_t param) {
  // One frame set: the animator latches the pose until the stand-up pulse.
  if (animator) animator->SetBool(param, true);
  co_await hw::EndOfFrame();
  if (animator) animator->SetBool(param, false);
}

void AI_Enemy_Controller::EndRecovery() {
  recoverUntil = -1.0;
  state = EnemyState::None;
  StopCurrentRunNextCor(EnemyState::Wait, glm::vec3(0.0f), true, currentTask);
}

hw::Task AI_Enemy_Controller::DizzyCor(float time) {
  state = EnemyState::Dizzy;
  co_await HitStopCor();
  co_await PulseCor(kDizzy);
  const double finish = recoverUntil = hw::Time::time + double(time);
  co_await hw::Until([finish] { return hw::Time::time >= finish; });
  co_await PulseCor(kStandUp);
  co_await hw::Seconds(5);
  EndRecovery();
}

hw::Task AI_Enemy_Controller::ParallyzedCor(float time, AI_Direction fallDir) {
  state = EnemyState::Paralized;
  co_await HitStopCor();
  co_await PulseCor(fallDir == AI_Direction::Back ? kFallBack : kFallForward);
  const double finish = recoverUntil = hw::Time::time + double(time);
  co_await hw::Until([finish] { return hw::Time::time >= finish; });
  co_await PulseCor(kStandUp);
  co_await hw::Seconds(10);
  EndRecovery();
}

hw::Task AI_Enemy_Controller::TranquilizedCor() {
  // His sleep counts from the hit, the fall included.
  const double finish = recoverUntil = hw::Time::time + double(tranquilizedTime);
  state = EnemyState::Tranquilized;
  co_await HitStopCor();
  co_await PulseCor(kTranquilized);
  co_await hw::Until([finish] { return hw::Time::time >= finish; });
  co_await PulseCor(kStandUp);
  co_await hw::Seconds(10);
  EndRecovery();
}

void AI_Enemy_Controller::StartTranquilized() {
  currentTask = StartTask(TranquilizedCor(), "TranquilizedCor");
}
