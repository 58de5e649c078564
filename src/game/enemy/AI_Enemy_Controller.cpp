#include "game/enemy/AI_Enemy_Controller.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Animator.h"
#include "engine/animation/Figures.h"
#include "engine/audio/AudioSource.h"
#include "engine/navigation/LocomotionDriver.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "engine/scene/Transform.h"
#include "engine/storage/Settings.h"
#include "engine/system/DebugDraw.h"
#include "engine/system/Log.h"
#include "engine/system/Random.h"
#include "engine/tasks/Time.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/devices/SleepTrigger.h"
#include "game/enemy/CalcNavMeshPathLength.h"
#include "game/enemy/NeighborPoints.h"
#include "game/player/HidePlace.h"
#include "game/player/M_FPSController.h"

HW_COMPONENT(AI_Enemy_Controller) {
  hw::EnumRegistry::Register<EnemyState>({{"None", 0},
                                          {"Wait", 1},
                                          {"WalkToPoint", 2},
                                          {"RunToPoint", 3},
                                          {"Pursuit", 4},
                                          {"Dizzy", 5},
                                          {"Paralized", 6},
                                          {"Tranquilized", 7},
                                          {"Sleep", 8},
                                          {"WatchTV", 9},
                                          {"CatchUP", 10},
                                          {"Sit", 11},
                                          {"Eat", 12},
                                          {"WalkToEat", 13}});
  t.Field("agent", &AI_Enemy_Controller::agent)
      .Field("maxWaitTime", &AI_Enemy_Controller::maxWaitTime)
      .Field("catchDistance", &AI_Enemy_Controller::catchDistance)
      .Field("stepClips", &AI_Enemy_Controller::stepClips)
      .Field("haha", &AI_Enemy_Controller::haha)
      .Field("getOut", &AI_Enemy_Controller::getOut)
      .Field("sleepClip", &AI_Enemy_Controller::sleepClip)
      .Field("maxHearingDistance", &AI_Enemy_Controller::maxHearingDistance)
      .Field("brakingSpeed", &AI_Enemy_Controller::brakingSpeed)
      .Field("tranquilizedTime", &AI_Enemy_Controller::tranquilizedTime)
      .Field("avatarNames", &AI_Enemy_Controller::avatarNames)
      .Field("avatarObjects", &AI_Enemy_Controller::avatarObjects)
      .Field("avatarPresets", &AI_Enemy_Controller::avatarPresets)
      .Field("state", &AI_Enemy_Controller::state, false)
      .Expose("playerDetectDisable", &AI_Enemy_Controller::playerDetectDisable)
      .Expose("inDoorTrigger", &AI_Enemy_Controller::inDoorTrigger)
      .Expose("interactWithDoor", &AI_Enemy_Controller::interactWithDoor)
      .Expose("braking", &AI_Enemy_Controller::braking)
      .Expose("acceleration", &AI_Enemy_Controller::acceleration)
      .Expose("sitProcess", &AI_Enemy_Controller::sitProcess)
      .Expose("standProcess", &AI_Enemy_Controller::standProcess)
      .Expose("calc_speed", &AI_Enemy_Controller::calc_speed)
      .Expose("avgSpeedBy_N_Frames", &AI_Enemy_Controller::avgSpeedBy_N_Frames)
      .Expose("extraReset", &AI_Enemy_Controller::extraReset)
      .Expose("resetStarted", &AI_Enemy_Controller::resetStarted)
      .Expose("walkDestination", &AI_Enemy_Controller::walkDestination)
      .Expose("arrivals", &AI_Enemy_Controller::arrivals)
      .Expose("day", &AI_Enemy_Controller::day)
      .ExposeGetter("stateValue", [](const AI_Enemy_Controller& e) { return int(e.state); })
      .ExposeGetter("hasNightMask", [](const AI_Enemy_Controller& e) { return e.nightMask != nullptr; })
      .ExposeGetter("maskOn", [](const AI_Enemy_Controller& e) { return e.nightMask && e.nightMask->ActiveSelf(); })
      .ExposeGetter("look", [](const AI_Enemy_Controller& e) {
        for (size_t i = 0; i < e.enemyAvatarsDatas.size(); ++i)
          if (e.enemyAvatarsDatas[i].avatarGO && e.enemyAvatarsDatas[i].avatarGO->ActiveSelf()) return int(i);
        return -1;
      })
      .Method("AfterStart", &AI_Enemy_Controller::AfterStart)
      .Method("ResetEnemy", &AI_Enemy_Controller::ResetEnemy)
      .Method("PlayerDetected", &AI_Enemy_Controller::PlayerDetected);
  hw::RegisterEvent("AI_Enemy_Controller.catchUPEvent", &AI_Enemy_Controller::catchUPEvent);
  hw::RegisterEvent("AI_Enemy_Controller.catchUPFinishEvent", &AI_Enemy_Controller::catchUPFinishEvent);
  hw::RegisterEvent("AI_Enemy_Controller.startPursuit", &AI_Enemy_Controller::startPursuit);
  hw::RegisterEvent("AI_Enemy_Controller.stopPursuit", &AI_Enemy_Controller::stopPursuit);
  hw::RegisterStatic("AI_Enemy_Controller.currentHidePlace", &AI_Enemy_Controller::currentHidePlace);
}

namespace {
constexpr uint32_t kForward = hw::Animator::ParamId("Forward");
constexpr uint32_t kTurn = hw::Animator::ParamId("Turn");
constexpr uint32_t kSitDown = hw::Animator::ParamId("SitDown");
constexpr uint32_t kLying = hw::Animator::ParamId("Lying");
constexpr uint32_t kUp = hw::Animator::ParamId("Up");
constexpr uint32_t kStandUp = hw::Animator::ParamId("StandUp");
constexpr float kLowSpeed = 0.35f;
constexpr uint64_t kWindow = 90;

bool IsZero(const glm::vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

hw::GameObject* FindBelow(hw::Transform* t, std::string_view name) {
  for (hw::Transform* c : t->Children()) {
    if (c->gameObject->name == name) return c->gameObject;
    if (hw::GameObject* g = FindBelow(c, name)) return g;
  }
  return nullptr;
}

glm::vec3 Flat(const glm::vec3& v) { return {v.x, 0.0f, v.z}; }
}  // namespace

AI_Enemy_Controller::AI_Enemy_Controller() = default;
AI_Enemy_Controller::~AI_Enemy_Controller() = default;

// ---- start-up ---------------------------------------------------------------------------------

void AI_Enemy_Controller::OnCreate() {
  if (!hw::ClaimInstance(Instance, this, [] { currentHidePlace = nullptr; })) return;
  animator = GetComponent<hw::Animator>();
  if (!animator) animator = GetComponentInChildren<hw::Animator>(true);
  if (enemyAvatarsDatas.empty()) {
    for (size_t i = 0; i < avatarObjects.size(); ++i) {
      EnemyAvatarsData d;
      d.name = i < avatarNames.size() ? avatarNames[i] : std::string();
      d.avatarGO = avatarObjects[i];
      d.animatorController = i < avatarPresets.size() ? avatarPresets[i] : std::string();
      enemyAvatarsDatas.push_back(std::move(d));
    }
  }
  EnableAvatar();
  if (!agent) agent = GetComponent<hw::NavMeshAgent>();
  character_ = GetComponent<hw::LocomotionDriver>();
  bodyCollider = GetComponent<hw::CapsuleCollider>();
  enemyTransform = transform;
  audioSource = GetComponent<hw::AudioSource>();
  state = EnemyState::None;
  // The door triggers' enter/exit events set inDoorTrigger; they join here once doors exist.
  if (agent) {
    startAgentSpeed = agent->speed;
    startAgentAngularSpeed = agent->angularSpeed;
  }
  if (hw::Settings::GetInt("CurrentEnemyAvatar", 0) == 0) {
    nightMask = FindBelow(transform, "SM_Item_Mask_Clown_01");
    if (hw::GameObject* hair = FindBelow(transform, "neighbour_lowpoly_2_002")) hairMeshRenderer = hair->GetComponent<hw::MeshRenderer>();
  }
  const float hour = TimeNWeatherController::Hour();
  day = hour < 0.0f || (hour >= 6.0f && hour < 20.0f);
  ApplyDayNightLook(day);
  prevFramePos = transform->Position();
  Invoke("AfterStart", 0.1f);
}

void AI_Enemy_Controller::OnEnable() {}
void AI_Enemy_Controller::OnDisable() {}

void AI_Enemy_Controller::OnStart() {
  calcNavMeshPathLength = std::make_unique<CalcNavMeshPathLength>(agent);
  prevFramePos = transform->Position();
}

void AI_Enemy_Controller::AfterStart() {
  if (state == EnemyState::Pursuit || IsIncapacitated(state) || state == EnemyState::CatchUP) return;
  StopCurrentRunNextCor(EnemyState::Wait, glm::vec3(0.0f), false);
}

void AI_Enemy_Controller::EnableAvatar() {
  const int a = hw::Settings::GetInt("CurrentEnemyAvatar", 0);
  for (size_t i = 0; i < enemyAvatarsDatas.size(); ++i) {
    EnemyAvatarsData& d = enemyAvatarsDatas[i];
    if (!d.avatarGO) continue;
    if (int(i) == a) {
      d.avatarGO->transform->SetSiblingIndex(0);
      d.avatarGO->SetActive(true);
      if (animator) {
        hw::Transform* root = d.animatorAvatar.empty() ? d.avatarGO->transform : d.avatarGO->transform->Find(d.animatorAvatar);
        animator->SetAvatar(root ? root : d.avatarGO->transform);
        if (!d.animatorController.empty()) animator->SetLook(hw::HumanoidLook::Preset(d.animatorController));
      }
    } else {
      d.avatarGO->SetActive(false);
    }
  }
}

void AI_Enemy_Controller::ApplyDayNightLook(bool isDay) {
  day = isDay;
  lastDayLook_ = isDay;
  dayLookApplied_ = true;
  if (hw::Settings::GetInt("CurrentEnemyAvatar", 0) != 0) return;
  if (nightMask) nightMask->SetActive(!isDay);
  if (hairMeshRenderer) hairMeshRenderer->SetEnabled(isDay);
}

// ---- the transition rule ------------------------------------------------------------------------

bool AI_Enemy_Controller::Guard(EnemyState nextState, bool stopAll) {
  if (state == EnemyState::CatchUP) return false;
  if (state == EnemyState::Pursuit && stopAll) {
    state = EnemyState::None;
    return true;
  }
  if (IsIncapacitated(state)) return false;
  if (state == EnemyState::Pursuit && !IsIncapacitated(nextState)) return false;
  return true;
}

void AI_Enemy_Controller::StopCurrentRunNextCor(EnemyState nextState, const glm::vec3& dest, bool stopAll) {
  if (!Guard(nextState, stopAll)) return;
  StopCurrentRunNextCor(nextState, dest, stopAll, currentTask);
}

void AI_Enemy_Controller::StopCurrentRunNextCor(EnemyState nextState, const glm::vec3& dest, bool stopAll,
                                                hw::TaskHandle toStop) {
  if (!Guard(nextState, stopAll)) return;
  if (stopAll && !standProcess && !sitProcess) {
    StopAllTasks();
    CancelInvoke("ResetEnemy");
    resetStarted = false;
  }
  if (state == EnemyState::Sleep || state == EnemyState::WatchTV) {
    if (standProcess || sitProcess) {
      StartTask(WaitStandSitCor(nextState, dest, stopAll), "WaitStandSit");
    } else if (nextState == EnemyState::RunToPoint || nextState == EnemyState::WalkToPoint) {
      const glm::vec3 player = M_FPSController::Instance && M_FPSController::Instance->playerTransform
                                   ? M_FPSController::Instance->playerTransform->Position()
                                   : dest;
      StartTask(StandUpCor(nextState, player), "StandUpCor");
    } else {
      StartTask(StandUpCor(EnemyState::Wait, glm::vec3(0.0f)), "StandUpCor");
    }
    return;
  }

  state = IsIncapacitated(nextState) ? nextState : EnemyState::None;
  StopTask(toStop);
  StopTask(currentTask);
  StopTask(wait);
  StopTask(walk);
  StopTask(pursuit);
  StopTask(sleep);
  StopTask(watchTV);
  RestoreAgent();
  sitProcess = standProcess = acceleration = interactWithDoor = braking = false;

  switch (nextState) {
    case EnemyState::None:
      StartWait();
      hw::Log("Case.None");
      break;
    case EnemyState::Wait:
      StartWait();
      hw::Log("Case.Wait");
      break;
    case EnemyState::WalkToPoint:
      StartWalkRunCor(dest, false);
      hw::Log("Case.WalkToPoint");
      break;
    case EnemyState::RunToPoint:
      StartWalkRunCor(dest, true);
      hw::Log("Case.RunToPoint");
      break;
    case EnemyState::Dizzy:
      currentTask = StartTask(RecoverCor(dizzyTime), "DizzyCor");
      hw::Log("Case.Dizzy");
      break;
    case EnemyState::Paralized:
      currentTask = StartTask(RecoverCor(dizzyTime), "ParalizedCor");
      hw::Log("Case.Parallized");
      break;
    case EnemyState::Tranquilized:
      currentTask = StartTask(RecoverCor(tranquilizedTime), "TranquilizedCor");
      hw::Log("Case.Tranquilized");
      break;
    case EnemyState::Sleep:
      StartSleep();
      hw::Log("Case.Sleep");
      break;
    case EnemyState::WatchTV:
      StartWatchTV();
      hw::Log("Case.WatchTV");
      break;
    default:
      StartWait();
      hw::Log("Case.Default");
      break;
  }
}

void AI_Enemy_Controller::RestoreAgent() {
  if (!agent) return;
  agent->speed = startAgentSpeed;
  agent->angularSpeed = startAgentAngularSpeed;
}

void AI_Enemy_Controller::StepDriver(const glm::vec3& move) {
  if (character_) character_->Move(move, false, false);
}

void AI_Enemy_Controller::PlayerDetected() {
  // The chase (sight, alarm) plugs in here; until then being seen changes nothing.
}

// ---- waiting ------------------------------------------------------------------------------------

void AI_Enemy_Controller::StartWait() {
  wait = currentTask = StartTask(WaitCor(hw::Random::Range(3.0f, maxWaitTime)), "Wait");
}

hw::Task AI_Enemy_Controller::WaitCor(float t) {
  state = EnemyState::Wait;
  const double start = hw::Time::time;
  RestoreAgent();
  if (agent) agent->SetDestination(transform->Position());
  while (hw::Time::time - start < double(t)) {
    if (agent && agent->RemainingDistance() > agent->stoppingDistance) {
      glm::vec3 v = Flat(agent->DesiredVelocity());
      const float l = glm::length(v);
      StepDriver(l > 1e-6f ? v / l * 0.5f : glm::vec3(0.0f));
    } else {
      StepDriver(glm::vec3(0.0f));
    }
    co_await hw::NextFrame();
  }
  EnemyState next = EnemyState::WalkToPoint;
  if (SleepTrigger::onSleepZone)
    next = SleepTrigger::currentSleepTrigger && SleepTrigger::currentSleepTrigger->sleepPlace ? EnemyState::Sleep
                                                                                              : EnemyState::WatchTV;
  StopCurrentRunNextCor(next, glm::vec3(0.0f), false, wait);
}

hw::Task AI_Enemy_Controller::WaitStandSitCor(EnemyState nextState, glm::vec3 dest, bool stopAll) {
  while (standProcess || sitProcess) co_await hw::NextFrame();
  StopCurrentRunNextCor(nextState, dest, stopAll);
}

// ---- television and sleeping ----------------------------------------------------------------------

void AI_Enemy_Controller::StartWatchTV() {
  if (agent) agent->speed = agent->angularSpeed = 0.0f;
  const float t = hw::Random::Range(30.0f, 60.0f);
  state = EnemyState::WatchTV;
  watchTV = currentTask = StartTask(SitDownCor(t), "SitDownCor");
}

void AI_Enemy_Controller::StartSleep() {
  if (agent) agent->speed = agent->angularSpeed = 0.0f;
  sleep = currentTask = StartTask(SleepCor(hw::Random::Range(45.0f, 90.0f)), "Sleep");
}

hw::Task AI_Enemy_Controller::SitDownCor(float t) {
  sitProcess = true;
  // Walk onto the seat and face its way.
  while (hw::Transform* point = SleepTrigger::sleepPoint) {
    const float dt = hw::Time::deltaTime;
    const glm::vec3 to = point->Position();
    const glm::vec3 from = transform->Position();
    const float dist = glm::distance(from, to);
    const float step = 2.5f * dt;
    transform->SetPosition(dist <= step ? to : from + (to - from) / dist * step);
    glm::vec3 want = Flat(point->Forward());
    glm::vec3 have = Flat(transform->Forward());
    if (glm::length(want) > 1e-6f && glm::length(have) > 1e-6f) {
      want = glm::normalize(want);
      have = glm::normalize(have);
      const float err = std::atan2(glm::cross(have, want).y, glm::dot(have, want));
      const float turn = std::clamp(err, -2.5f * dt, 2.5f * dt);
      transform->SetRotation(glm::angleAxis(turn, glm::vec3(0, 1, 0)) * transform->Rotation());
    }
    const float angle = glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(Flat(transform->Forward())), want), -1.0f, 1.0f)));
    if (glm::distance(transform->Position(), to) < 0.05f && angle < 0.1f) break;
    co_await hw::NextFrame();
  }
  if (animator) animator->SetBool(kSitDown, true);
  co_await hw::EndOfFrame();
  co_await hw::EndOfFrame();
  if (animator) animator->SetBool(kSitDown, false);
  co_await hw::Seconds(3);
  sitProcess = false;
  if (SleepTrigger::currentSleepTrigger && SleepTrigger::currentSleepTrigger->interactObj)
    SleepTrigger::currentSleepTrigger->interactObj->SetActive(true);
  if (state == EnemyState::WatchTV) {
    co_await hw::Seconds(t);
    if (state == EnemyState::WatchTV) StartTask(StandUpCor(EnemyState::WalkToPoint, glm::vec3(0.0f)), "StandUpCor");
  }
}

hw::Task AI_Enemy_Controller::SleepCor(float t) {
  state = EnemyState::Sleep;
  StartTask(SitDownCor(0.0f), "SitDownCor");
  while (sitProcess) co_await hw::NextFrame();
  co_await hw::EndOfFrame();
  if (!IsZero(tempNoisePos)) {
    if (!standProcess) StartTask(StandUpCor(EnemyState::RunToPoint, tempNoisePos), "StandUpCor");
    co_return;
  }
  if (animator) animator->SetBool(kLying, true);
  if (audioSource && sleepClip) {
    audioSource->clip = sleepClip;
    audioSource->loop = true;
    audioSource->Play();
  }
  co_await hw::Seconds(t);
  if (animator) animator->SetBool(kLying, false);
  if (audioSource) {
    audioSource->loop = false;
    audioSource->Stop();
  }
  if (animator) animator->SetBool(kUp, true);
  co_await hw::EndOfFrame();
  co_await hw::EndOfFrame();
  if (animator) animator->SetBool(kUp, false);
  co_await hw::Seconds(5);
  currentTask = StartTask(StandUpCor(EnemyState::WalkToPoint, glm::vec3(0.0f)), "StandUpCor");
}

hw::Task AI_Enemy_Controller::StandUpCor(EnemyState nextState, glm::vec3 dest) {
  standProcess = true;
  if (animator && animator->GetBool(kLying)) {
    co_await hw::Seconds(3);
    if (audioSource) {
      audioSource->loop = false;
      audioSource->Stop();
    }
    animator->SetBool(kLying, false);
    animator->SetBool(kUp, true);
    co_await hw::Seconds(5);
    animator->SetBool(kUp, false);
  }
  if (animator) animator->SetBool(kStandUp, true);
  co_await hw::EndOfFrame();
  co_await hw::NextFrame();
  if (animator) animator->SetBool(kStandUp, false);
  co_await hw::NextFrame();
  co_await hw::Seconds(3);
  RestoreAgent();
  if (SleepTrigger::currentSleepTrigger && SleepTrigger::currentSleepTrigger->interactObj)
    SleepTrigger::currentSleepTrigger->interactObj->SetActive(false);
  state = EnemyState::None;
  standProcess = false;
  if (nextState != EnemyState::None) {
    const glm::vec3 to = IsZero(tempNoisePos) ? dest : tempNoisePos;
    tempNoisePos = glm::vec3(0.0f);
    StopCurrentRunNextCor(nextState, to, false);
  }
}

hw::Task AI_Enemy_Controller::RecoverCor(float t) {
  // The hit reactions' own poses plug in here; recovery ends the way theirs do.
  StepDriver(glm::vec3(0.0f));
  co_await hw::Seconds(t);
  state = EnemyState::None;
  StopCurrentRunNextCor(EnemyState::Wait, glm::vec3(0.0f), true);
}

// ---- walking and running ----------------------------------------------------------------------

void AI_Enemy_Controller::StartWalkRunCor(glm::vec3 dest, bool run) {
  if (state == EnemyState::Pursuit) return;
  RestoreAgent();
  if (IsZero(dest)) {
    if (NeighborPoints::Instance) dest = NeighborPoints::Instance->NextPoint();
  } else if (NeighborPoints::Instance) {
    NeighborPoints::Instance->SetTargetPosition(dest);
  }
  walk = currentTask = StartTask(WalkRunCor(dest, run), run ? "RunToPoint" : "WalkToPoint");
}

hw::Task AI_Enemy_Controller::WalkRunCor(glm::vec3 destinationPoint, bool run) {
  state = run ? EnemyState::RunToPoint : EnemyState::WalkToPoint;
  const float speed = run ? 1.0f : 0.5f;
  if (calcNavMeshPathLength && !calcNavMeshPathLength->IsPathComplete(destinationPoint) && NeighborPoints::Instance)
    destinationPoint = NeighborPoints::Instance->NextPoint();
  walkDestination = destinationPoint;
  if (agent) agent->SetDestination(destinationPoint);
  co_await hw::EndOfFrame();
  float stepTime = 0.0f;
  const float stepEvery = run ? 0.25f : 0.5f;
  for (;;) {
    if (!agent) co_return;
    if (glm::distance(transform->Position(), agent->Destination()) <= 0.75f) {
      ++arrivals;
      StepDriver(glm::vec3(0.0f));
      if (animator) {
        animator->SetFloat(kForward, 0.0f);
        animator->SetFloat(kTurn, 0.0f);
      }
      StopCurrentRunNextCor(EnemyState::Wait, glm::vec3(0.0f), true, walk);
      co_return;
    }
    stepTime += hw::Time::deltaTime;
    if (!braking) {
      glm::vec3 v = Flat(agent->DesiredVelocity());
      const float l = glm::length(v);
      StepDriver(l > 1e-6f ? v / l * speed : glm::vec3(0.0f));
    }
    // Doors on the way: outside any door trigger only the speed comes back.
    if (!inDoorTrigger && agent->speed == 0.0f) StartTask(AccelCor(1.0f), "AccelCor");
    if (stepTime > stepEvery) {
      if (calc_speed > 0.25f && audioSource && !stepClips.empty())
        audioSource->PlayOneShot(stepClips[size_t(hw::Random::Range(0, int(stepClips.size())))]);
      stepTime = 0.0f;
    }
    if (glm::length(agent->Velocity()) < 0.01f && calcNavMeshPathLength &&
        !calcNavMeshPathLength->IsPathComplete(agent->Destination()) && NeighborPoints::Instance) {
      walkDestination = NeighborPoints::Instance->NextPoint();
      agent->SetDestination(walkDestination);
      if (agent->speed == 0.0f) agent->speed = 1.0f;
    }
    co_await hw::NextFrame();
  }
}

hw::Task AI_Enemy_Controller::BrakeCor() {
  braking = true;
  const double start = hw::Time::time;
  while (agent && agent->speed > 0.0f) {
    agent->speed = std::max(0.0f, agent->speed - hw::Time::deltaTime * brakingSpeed);
    if (hw::Time::time - start > 1.0) break;
    co_await hw::NextFrame();
  }
  if (animator) {
    animator->SetFloat(kForward, 0.0f);
    animator->SetFloat(kTurn, 0.0f);
  }
  if (agent) agent->speed = 0.0f;
  braking = false;
}

hw::Task AI_Enemy_Controller::AccelCor(float v) {
  acceleration = true;
  const double start = hw::Time::time;
  while (agent && agent->speed < v) {
    agent->speed += hw::Time::deltaTime * brakingSpeed;
    if (hw::Time::time - start > 1.0) break;
    co_await hw::NextFrame();
  }
  if (agent) agent->speed = v;
  acceleration = false;
}

// ---- after every frame: the watchdog and the pursuit events -------------------------------------

void AI_Enemy_Controller::OnLateUpdate() {
  const float hour = TimeNWeatherController::Hour();
  if (hour >= 0.0f) {
    const bool isDay = hour >= 6.0f && hour < 20.0f;
    if (!dayLookApplied_ || isDay != lastDayLook_) ApplyDayNightLook(isDay);
  }
  AfterFrame(hw::Time::deltaTime);
  if (hw::DebugDraw::enabled) DrawOverlay();
}

const char* AI_Enemy_Controller::StateName(EnemyState s) {
  static const char* const names[] = {"None",         "Wait",  "WalkToPoint", "RunToPoint", "Pursuit",
                                      "Dizzy",        "Paralized", "Tranquilized", "Sleep", "WatchTV",
                                      "CatchUP",      "Sit",   "Eat",         "WalkToEat"};
  const int i = int(s);
  return i >= 0 && i < int(std::size(names)) ? names[i] : "?";
}

void AI_Enemy_Controller::DrawOverlay() {
  // Developer overlay only: his state, where he is going and the path there.
  const glm::vec3 up(0.0f, 0.1f, 0.0f);
  std::string line = "Neighbour: ";
  line += StateName(state);
  if (agent && agent->HasPath()) {
    const glm::vec3 d = agent->Destination();
    char buf[64];
    std::snprintf(buf, sizeof buf, " -> %.1f %.1f %.1f", double(d.x), double(d.y), double(d.z));
    line += buf;
    glm::vec3 prev = transform->Position();
    for (const glm::vec3& c : agent->PathCorners()) {
      hw::DebugDraw::Line(prev + up, c + up, {1.0f, 0.8f, 0.1f, 1.0f});
      prev = c;
    }
    hw::DebugDraw::Line(d, d + glm::vec3(0, 2, 0), {1.0f, 0.2f, 0.2f, 1.0f});
  }
  hw::DebugDraw::Texts().push_back(std::move(line));
}

void AI_Enemy_Controller::AfterFrame(float dt) {
  const glm::vec3 pos = transform->Position();
  calc_speed = dt > 0.0f ? glm::distance(prevFramePos, pos) / dt : 0.0f;
  tempSumSpeed += calc_speed;
  if (avgSpeedBy_N_Frames < kLowSpeed) extraReset += dt;
  if (hw::Time::frameCount % kWindow == 0) {
    avgSpeedBy_N_Frames = tempSumSpeed / float(kWindow);
    tempSumSpeed = 0.0f;
    if (avgSpeedBy_N_Frames > kLowSpeed) {
      CancelInvoke("ResetEnemy");
      extraReset = 0.0f;
      resetStarted = false;
    } else if (!resetStarted) {
      resetStarted = true;
      Invoke("ResetEnemy", 30.0f);
    }
  }
  prevFramePos = pos;

  if (state != prevState) {
    if (state == EnemyState::Pursuit) startPursuit.Raise();
    if (prevState == EnemyState::Pursuit) stopPursuit.Raise();
    prevState = state;
  }
}

void AI_Enemy_Controller::ResetEnemy() {
  if (avgSpeedBy_N_Frames < kLowSpeed) {
    const bool seated = state == EnemyState::Sleep || state == EnemyState::WatchTV;
    if (extraReset > (seated ? 180.0f : 120.0f)) {
      state = EnemyState::None;
      StopCurrentRunNextCor(EnemyState::Wait, glm::vec3(0.0f), true, currentTask);
      extraReset = 0.0f;
      return;
    }
    if (state < EnemyState::Dizzy || state > EnemyState::CatchUP) StopCurrentRunNextCor(EnemyState::Wait, glm::vec3(0.0f), true);
  }
  resetStarted = false;
}
