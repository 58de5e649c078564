/*
 * Runs one enemy as a state machine built from coroutines: he waits, walks between points, sits,
 * sleeps, chases the player and catches them. Requests for a new state go through
 * StopCurrentRunNextCor, where Guard may refuse them; it stops the running tasks and starts the
 * next coroutine, which asks for its own successor when it ends. PlayerDetected starts a chase
 * directly. The walking and chasing loops share the door steps, which work with BrakeCor, AccelCor
 * and OpenDoorCor through flags such as braking. After each frame AfterFrame measures speed and
 * progress, raises the pursuit events and frees him when he is stuck.
 */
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
#include "engine/navigation/NavMesh.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/devices/DoorController.h"
#include "game/devices/DoorTriggerController.h"
#include "game/devices/SleepTrigger.h"
#include "game/enemy/CalcNavMeshPathLength.h"
#include "game/enemy/DangerousZoneController.h"
#include "game/enemy/EnemyRaycaster.h"
#include "game/enemy/NeighborPoints.h"
#include "game/enemy/SafeZoneController.h"
#include "game/player/HidePlace.h"
#include "game/player/M_FPSController.h"
#include "game/player/M_UIElementsController.h"

namespace {
// Declared ahead of its definition because the distanceToPlayer getter in the registration block
// calls it.
hw::Transform* PlayerTransform();
}  // namespace

HW_COMPONENT(AI_Enemy_Controller) {
  // The numbers must agree with EnemyState, and StateName keeps another list in the same order, so
  // a state added in one place has to be added in the others. Unstick also compares states by
  // their order.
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
      .Field("walkForward", &AI_Enemy_Controller::walkForward)
      .Field("stepClips", &AI_Enemy_Controller::stepClips)
      .Field("haha", &AI_Enemy_Controller::haha)
      .Field("getOut", &AI_Enemy_Controller::getOut)
      .Field("sleepClip", &AI_Enemy_Controller::sleepClip)
      .Field("maxHearingDistance", &AI_Enemy_Controller::maxHearingDistance)
      .Field("noiseByDistance", &AI_Enemy_Controller::noiseByDistance)
      .Field("brakingSpeed", &AI_Enemy_Controller::brakingSpeed)
      .Field("tranquilizedTime", &AI_Enemy_Controller::tranquilizedTime)
      .Field("avatarNames", &AI_Enemy_Controller::avatarNames)
      .Field("avatarObjects", &AI_Enemy_Controller::avatarObjects)
      .Field("avatarPresets", &AI_Enemy_Controller::avatarPresets)
      .Field("state", &AI_Enemy_Controller::state, false)
      .Expose("playerDetectDisable", &AI_Enemy_Controller::playerDetectDisable)
      .Expose("hitsTaken", &AI_Enemy_Controller::hitsTaken)
      .Expose("dizzyTime", &AI_Enemy_Controller::dizzyTime)
      .Expose("recoverUntil", &AI_Enemy_Controller::recoverUntil)
      .ExposeGetter("fallBack", [](const AI_Enemy_Controller& e) { return e.fallDirection == AI_Direction::Back; })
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
      .Expose("doorsOpened", &AI_Enemy_Controller::doorsOpened)
      .Expose("doorReroutes", &AI_Enemy_Controller::doorReroutes)
      .Expose("catches", &AI_Enemy_Controller::catches)
      .Expose("progressResets", &AI_Enemy_Controller::progressResets)
      .Expose("noProgressTime", &AI_Enemy_Controller::noProgressTime)
      .ExposeGetter("distanceToPlayer", [](const AI_Enemy_Controller& e) {
        // Gives -1 while there is no player, a value no real distance can take.
        hw::Transform* p = PlayerTransform();
        return p ? double(glm::distance(e.transform->Position(), p->Position())) : -1.0;
      })
      .ExposeGetter("passingDoor", [](const AI_Enemy_Controller& e) {
        return e.passingDoor ? e.passingDoor->gameObject->transform->Path() : std::string();
      })
      .ExposeGetter("stateValue", [](const AI_Enemy_Controller& e) { return int(e.state); })
      .ExposeGetter("hasNightMask", [](const AI_Enemy_Controller& e) { return e.nightMask != nullptr; })
      .ExposeGetter("maskOn", [](const AI_Enemy_Controller& e) { return e.nightMask && e.nightMask->ActiveSelf(); })
      .ExposeGetter("look", [](const AI_Enemy_Controller& e) {
        // The index of the first active avatar object, or -1 when none is active. It reads the
        // scene rather than the CurrentEnemyAvatar setting, so it shows what is really worn.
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
}

// PursuitCor breaks off for a hiding place only while this is set; when it is null, a hidden
// player he sees is still chased in the ordinary way.
hw::Static<HidePlace*> AI_Enemy_Controller::currentHidePlace{"AI_Enemy_Controller.currentHidePlace", nullptr};

namespace {
// The ids are worked out at compile time from the names, so the spelling has to match the
// animator's parameters.
constexpr uint32_t kForward = hw::Animator::ParamId("Forward");
constexpr uint32_t kTurn = hw::Animator::ParamId("Turn");
constexpr uint32_t kSitDown = hw::Animator::ParamId("SitDown");
constexpr uint32_t kLying = hw::Animator::ParamId("Lying");
constexpr uint32_t kUp = hw::Animator::ParamId("Up");
constexpr uint32_t kStandUp = hw::Animator::ParamId("StandUp");
constexpr uint32_t kCatchUp = hw::Animator::ParamId("CatchUp");
// Average speed below which he counts as hardly moving. AfterFrame compares it with an average
// over kWindow frames, so at 60 frames a second the verdict is renewed every 1.5 seconds.
constexpr float kLowSpeed = 0.35f;
constexpr uint64_t kWindow = 90;
// A walk or chase whose way left has not come this much closer for kNoProgress seconds is stuck.
constexpr float kProgressStep = 0.5f;
constexpr float kNoProgress = 30.0f;

// The zero vector stands for "no point given": StartWalkRunCor then takes a patrol point, and a
// zero tempNoisePos means no noise is waiting. The comparison is exact, so the world origin itself
// cannot be asked for as a destination.
bool IsZero(const glm::vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Depth-first search that leaves out t itself and returns the first match in child order, or null.
// EnableAvatar moves the chosen avatar to the front beforehand, so its parts are met before those
// of its siblings.
hw::GameObject* FindBelow(hw::Transform* t, std::string_view name) {
  for (hw::Transform* c : t->Children()) {
    if (c->gameObject->name == name) return c->gameObject;
    if (hw::GameObject* g = FindBelow(c, name)) return g;
  }
  return nullptr;
}

glm::vec3 Flat(const glm::vec3& v) { return {v.x, 0.0f, v.z}; }

// A vector too short to have a direction gives zero instead of a division by almost nothing, so an
// agent with no desired velocity makes StepDriver stand still.
glm::vec3 Normalised(const glm::vec3& v) {
  const float l = glm::length(v);
  return l > 1e-6f ? v / l : glm::vec3(0.0f);
}

// Turns t's forward towards the horizontal direction `want` by at most maxRad; true (and no
// turn) once within tolDeg degrees.
bool TurnTowards(hw::Transform* t, const glm::vec3& want, float maxRad, float tolDeg = 1.0f) {
  glm::vec3 w = Normalised(Flat(want));
  glm::vec3 have = Normalised(Flat(t->Forward()));
  // With no horizontal direction to turn to, the turn counts as done; otherwise a loop waiting for
  // true, as in PursuitToHidenPlaceCor, would not end.
  if (glm::length(w) < 0.5f || glm::length(have) < 0.5f) return true;
  // The sign gives the shorter way round. Facing (0,0,1) and wanting (1,0,0), cross.y is 1 and dot
  // is 0, so err is +90 degrees; with maxRad 0.04 he turns 0.04 radians in this call. The clamp
  // also keeps the last step from overshooting.
  float err = std::atan2(glm::cross(have, w).y, glm::dot(have, w));
  if (std::abs(err) <= glm::radians(tolDeg)) return true;
  const float turn = std::clamp(err, -maxRad, maxRad);
  t->SetRotation(glm::angleAxis(turn, glm::vec3(0, 1, 0)) * t->Rotation());
  return false;
}

// Unsigned angle on the ground plane. Rounding can push the dot product just past 1, where acos
// has no answer, hence the clamp. A want with no horizontal length gives 90 degrees, not zero, so
// a loop on this angle needs its own time limit.
float AngleDeg(hw::Transform* t, const glm::vec3& want) {
  glm::vec3 w = Normalised(Flat(want));
  glm::vec3 have = Normalised(Flat(t->Forward()));
  return glm::degrees(std::acos(std::clamp(glm::dot(w, have), -1.0f, 1.0f)));
}

hw::Transform* PlayerTransform() {
  return M_FPSController::Instance ? M_FPSController::Instance->playerTransform : nullptr;
}
}  // namespace

AI_Enemy_Controller::AI_Enemy_Controller() = default;
AI_Enemy_Controller::~AI_Enemy_Controller() = default;

// ---- start-up ---------------------------------------------------------------------------------

void AI_Enemy_Controller::OnCreate() {
  createdFrame_ = hw::Time::frameCount;
  // When the claim fails, the object stops here with no subscriptions made and no AfterStart
  // pending.
  if (!hw::ClaimInstance(Instance, this)) return;
  SubscribeWhileEnabled(EnemyRaycaster::playerOnTarget, &AI_Enemy_Controller::PlayerDetected);
  SubscribeWhileEnabled(TimeNWeatherController::dayStart, &AI_Enemy_Controller::DayStart);
  SubscribeWhileEnabled(TimeNWeatherController::nightStart, &AI_Enemy_Controller::NightStart);
  animator = GetComponent<hw::Animator>();
  if (!animator) animator = GetComponentInChildren<hw::Animator>(true);
  if (enemyAvatarsDatas.empty()) enemyAvatarsDatas = MakeEnemyAvatars(avatarObjects, avatarNames, avatarPresets);
  // Needs the animator found above, which is handed to WearEnemyAvatar, and must come before the
  // mask and hair are looked up so that the chosen avatar stands first among its siblings.
  EnableAvatar();
  if (!agent) agent = GetComponent<hw::NavMeshAgent>();
  character_ = GetComponent<hw::LocomotionDriver>();
  bodyCollider = GetComponent<hw::CapsuleCollider>();
  enemyTransform = transform;
  audioSource = GetComponent<hw::AudioSource>();
  state = EnemyState::None;
  doorEnter_ = DoorTriggerController::enterInDoorTrigger.Connect(this, &AI_Enemy_Controller::EnterDoorTrigger);
  doorExit_ = DoorTriggerController::exitFromDoorTrigger.Connect(this, &AI_Enemy_Controller::ExitDoorTrigger);
  if (agent) {
    // Recorded before anything changes the pace. Sitting, braking and the chase overwrite
    // agent->speed, and RestoreAgent puts these two values back.
    startAgentSpeed = agent->speed;
    startAgentAngularSpeed = agent->angularSpeed;
  }
  // The mask and hair belong to avatar 0; with another avatar they are not looked up, and
  // ApplyDayNightLook returns before using them.
  if (hw::Settings::GetInt("CurrentEnemyAvatar", 0) == 0) {
    nightMask = FindBelow(transform, "SM_Item_Mask_Clown_01");
    if (hw::GameObject* hair = FindBelow(transform, "neighbour_lowpoly_2_002")) hairMeshRenderer = hair->GetComponent<hw::MeshRenderer>();
  }
  // The clock finds its sky only before the first frame: until then its day flag (kept from
  // the last switch) is what is known. A night start raises no event, so guessing day here
  // would leave the mask off all night.
  const float hour = TimeNWeatherController::Hour();
  day = hour >= 0.0f ? TimeNWeatherController::IsDayHour(int(hour)) : TimeNWeatherController::day;
  ApplyDayNightLook(day);
  prevFramePos = transform->Position();
  Invoke("AfterStart", 0.1f);
}

void AI_Enemy_Controller::OnStart() {
  // Made here because OnCreate has settled agent by now. Until it exists, PlayerDetected finds it
  // null and starts no chase.
  calcNavMeshPathLength = std::make_unique<CalcNavMeshPathLength>(agent);
  prevFramePos = transform->Position();
}

// Starts the first wait 0.1 seconds after creation, unless a chase, a catch or an incapacitated
// state has begun by then.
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
      WearEnemyAvatar(animator, d);
    } else {
      d.avatarGO->SetActive(false);
    }
  }
}

// Mask and hair are opposites: the hair shows by day, the mask by night. day is stored before the
// early return, so it stays correct for the other avatars too.
void AI_Enemy_Controller::ApplyDayNightLook(bool isDay) {
  day = isDay;
  if (hw::Settings::GetInt("CurrentEnemyAvatar", 0) != 0) return;
  if (nightMask) nightMask->SetActive(!isDay);
  if (hairMeshRenderer) hairMeshRenderer->SetEnabled(isDay);
}

// ---- the transition rule ------------------------------------------------------------------------

bool AI_Enemy_Controller::Guard(EnemyState nextState, bool stopAll) {
  // No request interrupts a catch; CatchUPCor has to set the state to None itself before it can
  // ask for a new one.
  if (state == EnemyState::CatchUP) return false;
  // This is more than a test: with stopAll a chase is dropped to None here so that the request can
  // pass. Without stopAll a chase yields only to an incapacitated state, and an enemy already
  // incapacitated refuses either way.
  if (state == EnemyState::Pursuit && stopAll) {
    state = EnemyState::None;
    return true;
  }
  if (IsIncapacitated(state)) return false;
  if (state == EnemyState::Pursuit && !IsIncapacitated(nextState)) return false;
  return true;
}

void AI_Enemy_Controller::StopCurrentRunNextCor(EnemyState nextState, const glm::vec3& dest, bool stopAll) {
  // Guard is asked here and again in the overload. If this call turned Pursuit into None, the
  // second one sees None and agrees.
  if (!Guard(nextState, stopAll)) return;
  StopCurrentRunNextCor(nextState, dest, stopAll, currentTask);
}

void AI_Enemy_Controller::StopCurrentRunNextCor(EnemyState nextState, const glm::vec3& dest, bool stopAll,
                                                hw::TaskHandle toStop) {
  if (!Guard(nextState, stopAll)) return;
  // While he is sitting down or getting up, the tasks are left running, because WaitStandSitCor
  // below waits for flags that those tasks clear.
  if (stopAll && !standProcess && !sitProcess) {
    StopAllTasks();
    CancelInvoke("ResetEnemy");
    resetStarted = false;
  }
  // A seated or lying enemy has to get up first. A walk or run request then sends him to the
  // player's present position, with dest used when there is no player, and any other request
  // becomes Wait. A request made while he is already moving up or down is held back by
  // WaitStandSitCor.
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

  // An incapacitated state holds from this moment, so Guard refuses whatever comes next. For the
  // others the state is None until their own start sets it.
  state = IsIncapacitated(nextState) ? nextState : EnemyState::None;
  StopTask(toStop);
  StopTask(currentTask);
  StopTask(wait);
  StopTask(walk);
  StopTask(pursuit);
  StopTask(sleep);
  StopTask(watchTV);
  // Sitting and braking leave the agent at speed 0, and a task stopped midway can neither put the
  // speed back nor clear the flags it raised, so both are done here for it.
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
      currentTask = StartTask(DizzyCor(dizzyTime), "DizzyCor");
      hw::Log("Case.Dizzy");
      break;
    case EnemyState::Paralized:
      currentTask = StartTask(ParallyzedCor(dizzyTime, fallDirection), "ParallyzedCor");
      hw::Log("Case.Parallized");
      break;
    case EnemyState::Tranquilized:
      StartTranquilized();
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
    // Pursuit, CatchUP, Sit, Eat and WalkToEat have no case and end as a wait. A chase is begun by
    // PlayerDetected and a catch by CatchUPStart.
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

bool AI_Enemy_Controller::SeesPlayer() { return EnemyRaycaster::Instance && EnemyRaycaster::Instance->objectOnTarget; }

void AI_Enemy_Controller::PlayerDetected() {
  hw::Transform* player = PlayerTransform();
  if (!player || SafeZoneController::onSafeZone) return;
  // By day he only minds the player inside the danger zone.
  if (TimeNWeatherController::day && !DangerousZoneController::Contains(player->Position())) return;
  if (IsIncapacitated(state) || state == EnemyState::Sleep || state == EnemyState::CatchUP) return;
  const glm::vec3 seenAt = EnemyRaycaster::Instance ? EnemyRaycaster::Instance->lastSightPosition : player->Position();
  // The two flags keep repeated sightings from starting a second StandUpCor. This branch comes
  // before the playerDetectDisable test, so that flag does not keep him in front of the
  // television; in Sleep a sighting has already been ignored above.
  if (state == EnemyState::WatchTV) {
    if (!standProcess && !sitProcess) StartStandUp(EnemyState::RunToPoint, seenAt);
    return;
  }
  if (state == EnemyState::Pursuit || playerDetectDisable) return;
  // A sighting nearer than 3 units starts no chase, nor does a spot without a complete path. In
  // both cases what he was doing goes on undisturbed, because nothing has been stopped yet.
  if (glm::distance(seenAt, transform->Position()) < 3.0f) return;
  if (!calcNavMeshPathLength || !calcNavMeshPathLength->IsPathComplete(seenAt)) return;
  // A pending ResetEnemy stays: a chase that gets stuck is ended by it.
  StopAllTasks();
  // The tasks just stopped may have been braking or opening a door. A braking flag left up would
  // hold the new chase still, with no task left to lower it.
  acceleration = interactWithDoor = braking = false;
  pursuit = currentTask = StartTask(PursuitCor(), "Pursuit");
}

void AI_Enemy_Controller::StartStandUp(EnemyState next, const glm::vec3& dest) {
  StartTask(StandUpCor(next, dest), "StandUpCor");
}

// ---- waiting ------------------------------------------------------------------------------------

void AI_Enemy_Controller::StartWait() {
  wait = currentTask = StartTask(WaitCor(hw::Random::Range(3.0f, maxWaitTime)), "Wait");
}

// Holds him in place for t seconds: his own position becomes the destination, and the driver is
// still fed each frame so that he settles instead of keeping his last movement.
hw::Task AI_Enemy_Controller::WaitCor(float t) {
  state = EnemyState::Wait;
  const double start = hw::Time::time;
  RestoreAgent();
  if (agent) agent->SetDestination(transform->Position());
  while (hw::Time::time - start < double(t)) {
    if (agent && agent->RemainingDistance() > agent->stoppingDistance) {
      StepDriver(Normalised(Flat(agent->DesiredVelocity())) * walkForward);
    } else {
      StepDriver(glm::vec3(0.0f));
    }
    co_await hw::NextFrame();
  }
  EnemyState next = EnemyState::WalkToPoint;
  // In a sleep zone he sleeps if the current trigger has sleepPlace set; without it, or without a
  // trigger, he watches television. Elsewhere the zero destination below lets StartWalkRunCor
  // choose the next patrol point.
  if (SleepTrigger::onSleepZone)
    next = SleepTrigger::currentSleepTrigger && SleepTrigger::currentSleepTrigger->sleepPlace ? EnemyState::Sleep
                                                                                              : EnemyState::WatchTV;
  StopCurrentRunNextCor(next, glm::vec3(0.0f), false, wait);
}

hw::Task AI_Enemy_Controller::WaitStandSitCor(EnemyState nextState, glm::vec3 dest, bool stopAll) {
  while (standProcess || sitProcess) co_await hw::NextFrame();
  // Goes back through the whole rule, since the state may have changed during the wait and Guard
  // can still refuse the request.
  StopCurrentRunNextCor(nextState, dest, stopAll);
}

// ---- television and sleeping ----------------------------------------------------------------------

void AI_Enemy_Controller::StartWatchTV() {
  // With both speeds at zero the agent does not carry him off while SitDownCor moves the transform
  // itself.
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
    // At 2.5 units a second and dt 0.02 the step is 0.05. When no more than a step is left he
    // lands exactly on the point, which also avoids dividing by a zero distance. The loop also
    // ends if sleepPoint becomes null.
    transform->SetPosition(dist <= step ? to : from + (to - from) / dist * step);
    TurnTowards(transform, point->Forward(), 2.5f * dt, 0.1f);
    if (glm::distance(transform->Position(), to) < 0.05f && AngleDeg(transform, point->Forward()) < 0.1f) break;
    co_await hw::NextFrame();
  }
  // The flag is a pulse: it stays up over two frame ends so that the animator can notice it, and
  // is then lowered so that it cannot trigger again. The 3 seconds let the movement play before
  // sitProcess falls.
  if (animator) animator->SetBool(kSitDown, true);
  co_await hw::EndOfFrame();
  co_await hw::EndOfFrame();
  if (animator) animator->SetBool(kSitDown, false);
  co_await hw::Seconds(3);
  sitProcess = false;
  if (SleepTrigger::currentSleepTrigger && SleepTrigger::currentSleepTrigger->interactObj)
    SleepTrigger::currentSleepTrigger->interactObj->SetActive(true);
  // SleepCor uses this coroutine just for sitting down, so the timed stay is for television. The
  // state is tested again after the stay because something else may have got him up meanwhile.
  if (state == EnemyState::WatchTV) {
    co_await hw::Seconds(t);
    if (state == EnemyState::WatchTV) StartTask(StandUpCor(EnemyState::WalkToPoint, glm::vec3(0.0f)), "StandUpCor");
  }
}

hw::Task AI_Enemy_Controller::SleepCor(float t) {
  state = EnemyState::Sleep;
  // The loop below depends on SitDownCor having raised sitProcess by the time it is tested. The 0
  // is never used, as the timed stay is skipped in state Sleep.
  StartTask(SitDownCor(0.0f), "SitDownCor");
  while (sitProcess) co_await hw::NextFrame();
  co_await hw::EndOfFrame();
  // A noise stored while he was sitting down cancels the sleep. He gets up to run there, and
  // StandUpCor clears the stored point.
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
  // Lying is lowered here, so StandUpCor skips its own rise from lying. Waking by himself takes 5
  // seconds here and 3 more there, so 45 to 90 seconds asleep become about 53 to 98 before he
  // walks.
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
  // While this is up, StopCurrentRunNextCor hands new requests to WaitStandSitCor instead of
  // starting a second stand-up.
  standProcess = true;
  // Woken while still lying, he takes 3 and then 5 seconds to rise before the usual 3 for standing
  // up, about 11 in all; from sitting it is about 3.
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
  // StartSleep and StartWatchTV set the agent's speeds to zero, and he could not walk off without
  // this.
  RestoreAgent();
  if (SleepTrigger::currentSleepTrigger && SleepTrigger::currentSleepTrigger->interactObj)
    SleepTrigger::currentSleepTrigger->interactObj->SetActive(false);
  // Sitting or lying still was no getting stuck: a reset pending from then must not end what
  // he gets up to do (his low-speed time still counts towards the long limit).
  CancelInvoke("ResetEnemy");
  resetStarted = false;
  // Both must be cleared before the request below. Still in Sleep or WatchTV,
  // StopCurrentRunNextCor would make him stand up again or wait for standProcess instead of
  // starting nextState.
  state = EnemyState::None;
  standProcess = false;
  if (nextState != EnemyState::None) {
    // A stored noise takes the place of dest and is used once.
    const glm::vec3 to = IsZero(tempNoisePos) ? dest : tempNoisePos;
    tempNoisePos = glm::vec3(0.0f);
    StopCurrentRunNextCor(nextState, to, false);
  }
}

// ---- walking and running ----------------------------------------------------------------------

void AI_Enemy_Controller::StartWalkRunCor(glm::vec3 dest, bool run) {
  if (state == EnemyState::Pursuit) return;
  RestoreAgent();
  // With no point given, NeighborPoints chooses one; a given point is passed on to it as its
  // target instead.
  if (IsZero(dest)) {
    if (NeighborPoints::Instance) dest = NeighborPoints::Instance->NextPoint();
  } else if (NeighborPoints::Instance) {
    NeighborPoints::Instance->SetTargetPosition(dest);
  }
  walk = currentTask = StartTask(WalkRunCor(dest, run), run ? "RunToPoint" : "WalkToPoint");
}

hw::Task AI_Enemy_Controller::WalkRunCor(glm::vec3 destinationPoint, bool run) {
  state = run ? EnemyState::RunToPoint : EnemyState::WalkToPoint;
  const float speed = run ? 1.0f : walkForward;
  if (calcNavMeshPathLength && !calcNavMeshPathLength->IsPathComplete(destinationPoint) && NeighborPoints::Instance)
    destinationPoint = NeighborPoints::Instance->NextPoint();
  walkDestination = destinationPoint;
  if (agent) agent->SetDestination(destinationPoint);
  co_await hw::EndOfFrame();
  DoorPass door;
  float stepTime = 0.0f;
  const float stepEvery = run ? 0.25f : 0.5f;
  for (;;) {
    if (!agent) co_return;
    // Measured to the agent's own destination, because door reroutes and the check at the end of
    // the loop change it after the start. The request made on arrival has stopAll set, so door and
    // speed tasks still running end together with the walk.
    if (glm::distance(transform->Position(), agent->Destination()) <= 0.75f) {
      ++arrivals;
      StepDriver(glm::vec3(0.0f));
      if (animator) {
        animator->SetFloat(kForward, 0.0f);
        animator->SetFloat(kTurn, 0.0f);
      }
      passingDoor = nullptr;
      StopCurrentRunNextCor(EnemyState::Wait, glm::vec3(0.0f), true, walk);
      co_return;
    }
    stepTime += hw::Time::deltaTime;
    if (!braking) StepDriver(Normalised(Flat(agent->DesiredVelocity())) * speed);
    // EndTask means another state has been requested and this loop must leave. BrakeWait means
    // finish braking, then decide about the door. An open door gives BrakeWait too, but with
    // braking down the wait passes at once.
    const DoorStep d = DoorPassageEnter(DoorVariant::WalkRun, door);
    if (d == DoorStep::EndTask) co_return;
    if (d == DoorStep::BrakeWait) {
      while (braking) co_await hw::NextFrame();
      DoorPassageDecide(DoorVariant::WalkRun, door);
    }
    StepSound(stepTime, stepEvery);
    // He stands still on a path that does not lead all the way, so he takes another patrol point.
    // A speed left at 0 is raised to 1, or he would stand before the new path as well.
    if (glm::length(agent->Velocity()) < 0.01f && calcNavMeshPathLength &&
        !calcNavMeshPathLength->IsPathComplete(agent->Destination()) && NeighborPoints::Instance) {
      walkDestination = NeighborPoints::Instance->NextPoint();
      agent->SetDestination(walkDestination);
      if (agent->speed == 0.0f) agent->speed = 1.0f;
    }
    co_await hw::NextFrame();
  }
}

void AI_Enemy_Controller::PlayStep() {
  if (audioSource && !stepClips.empty())
    audioSource->PlayOneShot(stepClips[size_t(hw::Random::Range(0, int(stepClips.size())))]);
}

void AI_Enemy_Controller::StepSound(float& stepTime, float every) {
  if (stepTime <= every) return;
  // None while he hardly moves (turning on the spot, pressed against a door).
  if (calc_speed > 0.25f) PlayStep();
  // Restarted after a silent step too, so no step is owed the moment he moves off again.
  stepTime = 0.0f;
}

// ---- doors on the way -----------------------------------------------------------------------------

AI_Enemy_Controller::DoorStep AI_Enemy_Controller::DoorPassageEnter(DoorVariant v, DoorPass& p) {
  // The speed he returns to after a door: 1 for a walk or run, 2 for the chase and for the way to
  // a hiding place.
  const float target = v == DoorVariant::WalkRun ? 1.0f : 2.0f;
  if (!inDoorTrigger) {
    // He has just left the trigger, so the door he passed is shut behind him, once, because tempDC
    // is then cleared. Braking may have left him at speed 0, which is why he is sped up again
    // below.
    if (p.tempDC) {
      if (v == DoorVariant::WalkRun || state == EnemyState::Pursuit) CloseDoor(p.tempDC);
      p.tempDC = nullptr;
    }
    passingDoor = nullptr;
    if (agent && agent->speed == 0.0f) StartAccel(target);
    if (v == DoorVariant::WalkRun) p.resetTimer = 0.0f;
    return DoorStep::Done;
  }
  p.tempDC = DoorTriggerController::currentDoorController;
  passingDoor = p.tempDC;
  if (!p.tempDC || !agent) return DoorStep::Done;
  // A locked door that is closed to him sends a walk elsewhere and ends a chase. The way to a
  // hiding place is not turned back and goes on to the tests below.
  if (p.tempDC->closedForEnemy && p.tempDC->locked) {
    if (v == DoorVariant::WalkRun) {
      // He may not pass: a new patrol point about every 1.5 s while he stands here.
      if (p.resetTimer == 0.0f && NeighborPoints::Instance) {
        walkDestination = NeighborPoints::Instance->NextPoint();
        agent->SetDestination(walkDestination);
        ++doorReroutes;
      }
      p.resetTimer += hw::Time::deltaTime;
      if (p.resetTimer > 1.5f) p.resetTimer = 0.0f;
      return DoorStep::Done;
    }
    if (v == DoorVariant::Pursuit) {
      StopCurrentRunNextCor(EnemyState::WalkToPoint, glm::vec3(0.0f), true, pursuit);
      return DoorStep::EndTask;
    }
  }
  // A shut door beside his way (he only brushes its trigger, from the room he is in) is none
  // of his business: opening it would carve its swing across the way he is taking.
  if (p.tempDC->closed && !braking && !WayLeadsThrough(DoorTriggerController::currentDoorTriggerCOntroller))
    return DoorStep::Done;
  // The door stands on his way, so he stops before it. If it is still shut on the next frame he is
  // braked again, while DoorPassageDecide settles when it opens.
  if (!braking && p.tempDC->closed) StartBrake();
  return DoorStep::BrakeWait;
}

bool AI_Enemy_Controller::WayLeadsThrough(const DoorTriggerController* trigger) const {
  const hw::BoxCollider* box = trigger ? trigger->GetComponent<hw::BoxCollider>() : nullptr;
  // Without a box or a path there is nothing to judge by, and the door is taken to be on his way.
  if (!box || !agent || agent->PathCorners().empty()) return true;
  // The doorway is the trigger's own plane z = 0, as wide as the box.
  const float halfWidth = box->size.x * 0.5f;
  auto crosses = [&](const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 la = trigger->transform->InverseTransformPoint(a);
    const glm::vec3 lb = trigger->transform->InverseTransformPoint(b);
    // Both ends on one side of the plane is no crossing. From z 2 to z -1, t is 2/3; with x going
    // from 0 to 0.9 he crosses at 0.6, which is inside a box 1.6 wide centred on 0.
    if ((la.z > 0.0f) == (lb.z > 0.0f) || la.z == lb.z) return false;
    const float t = la.z / (la.z - lb.z);
    const float x = la.x + (lb.x - la.x) * t;
    return std::fabs(x - box->center.x) <= halfWidth;
  };
  // The next few corners are his way past this door; later ones are another journey.
  glm::vec3 from = transform->Position();
  int n = 0;
  for (const glm::vec3& c : agent->PathCorners()) {
    if (crosses(from, c)) return true;
    from = c;
    if (++n == 4) break;
  }
  return false;
}

void AI_Enemy_Controller::DoorPassageDecide(DoorVariant v, DoorPass& p) {
  DoorController* dc = p.tempDC;
  if (!dc || !agent) return;
  const float target = v == DoorVariant::WalkRun ? 1.0f : 2.0f;
  const bool seen = SeesPlayer();
  hw::Transform* player = PlayerTransform();
  // With no player the distance is huge, so the 3.5 tests below see them as far away.
  const float d = player ? glm::distance(transform->Position(), player->Position()) : 1e9f;
  const DoorTriggerController* trigger = DoorTriggerController::currentDoorTriggerCOntroller;
  const bool playerHere = trigger && trigger->playerInThisTrigger;
  const bool stopped = agent->speed == 0.0f;
  bool open = false;
  // With the player in the same trigger and in view, the door stays shut. Otherwise, on a walk or
  // chase, a player seen 2 units away keeps an ordinary door shut and one 5 units away does not. A
  // door with closedForEnemy goes by distance alone on a walk and is opened freely in a chase. On
  // the way to a hiding place he must also have come to a stop.
  switch (v) {
    case DoorVariant::WalkRun:
      open = playerHere ? !seen : dc->closedForEnemy ? d > 3.5f : (!seen || d > 3.5f);
      break;
    case DoorVariant::Pursuit:
      open = playerHere ? !seen : dc->closedForEnemy ? true : (!seen || d > 3.5f);
      break;
    case DoorVariant::HidePlace:
      open = playerHere ? (stopped && !seen) : (stopped && (d > 3.5f || !dc->locked));
      break;
  }
  // This runs on each frame at the door, and interactWithDoor keeps a second OpenDoorCor from
  // starting while one is at work.
  if (open && dc->closed && !interactWithDoor) StartTask(OpenDoorCor(dc), "OpenDoorCor");
  if (v != DoorVariant::WalkRun && !playerHere && seen && agent->speed == 0.0f) StartAccel(target);
  if (v != DoorVariant::HidePlace && !dc->closed) interactWithDoor = false;
  // The door is open and he is below his pace again. The acceleration flag keeps one AccelCor at a
  // time, as two would add their speed together.
  if (!dc->closed && !interactWithDoor && !acceleration && (agent->speed == 0.0f || agent->speed < target)) StartAccel(target);
}

void AI_Enemy_Controller::CloseDoor(DoorController* door) {
  // OpenCloseDoor(true) serves both to open and to shut, so a door that is already closed has to
  // be skipped or it would swing open behind him.
  if (door && !door->closed && !door->worked) door->OpenCloseDoor(true);
}

void AI_Enemy_Controller::StartBrake() { StartTask(BrakeCor(), "BrakeCor"); }
void AI_Enemy_Controller::StartAccel(float v) { StartTask(AccelCor(v), "AccelCor"); }

hw::Task AI_Enemy_Controller::OpenDoorCor(DoorController* door) {
  interactWithDoor = true;
  while (door->worked) co_await hw::NextFrame();
  // Looked at again after the wait, because the same call on a door that is now open would shut
  // it.
  if (!door->closed) co_return;  // someone else opened it; the passage clears the flag
  door->OpenCloseDoor(true);
  ++doorsOpened;
  while (door->closed) co_await hw::NextFrame();
  interactWithDoor = false;
}

// ---- the chase and the catch -------------------------------------------------------------------

void AI_Enemy_Controller::SetChaseMultipliers(float m) {
  // The chase sets 1.1, and the code that ends it has to put 1.0 back, or he would keep the faster
  // pace on patrol.
  if (!character_) return;
  character_->moveSpeedMultiplier = m;
  character_->animSpeedMultiplier = m;
}

hw::Task AI_Enemy_Controller::PursuitCor() {
  state = EnemyState::Pursuit;
  co_await hw::EndOfFrame();
  if (!agent) co_return;
  agent->speed = 2.0f;
  SetChaseMultipliers(1.1f);
  glm::vec3 seenAt = EnemyRaycaster::Instance ? EnemyRaycaster::Instance->lastSightPosition : transform->Position();
  agent->SetDestination(seenAt);
  DoorPass door;
  float stepTime = 0.0f;
  for (;;) {
    hw::Transform* player = PlayerTransform();
    const glm::vec3 here = transform->Position();
    // The goal is the last place he saw the player, so coming within 0.5 of it without a catch
    // means he has lost them, and the chase ends in a wait.
    if (glm::distance(here, agent->Destination()) <= 0.5f) {
      StepDriver(glm::vec3(0.0f));
      if (animator) {
        animator->SetFloat(kForward, 0.0f);
        animator->SetFloat(kTurn, 0.0f);
      }
      state = EnemyState::None;
      if (hw::Random::Range(0, 10) == 2 && audioSource && getOut) {
        audioSource->clip = getOut;
        audioSource->Play();
      }
      if (NeighborPoints::Instance) NeighborPoints::Instance->SetNextPoint(here);
      SetChaseMultipliers(1.0f);
      passingDoor = nullptr;
      StopCurrentRunNextCor(EnemyState::Wait, glm::vec3(0.0f), true, pursuit);
      co_return;
    }
    if (SafeZoneController::onSafeZone) {
      SetChaseMultipliers(1.0f);
      StopCurrentRunNextCor(EnemyState::Wait, glm::vec3(0.0f), true, pursuit);
      co_return;
    }
    // The player is hidden but still in his view, so he goes to the hiding place. This coroutine
    // ends while the state stays Pursuit, so its successor has to finish with a catch or with a
    // request that has stopAll set.
    if (M_FPSController::Instance && M_FPSController::Instance->hiden && SeesPlayer() && currentHidePlace) {
      StartPursuitToHidenPlace(currentHidePlace);
      co_return;
    }
    if (!braking) {
      // Refreshed every frame; a new path only when the point moved.
      if (EnemyRaycaster::Instance) seenAt = EnemyRaycaster::Instance->lastSightPosition;
      if (glm::distance(seenAt, agent->Destination()) > 0.05f) agent->SetDestination(seenAt);
      StepDriver(Normalised(Flat(agent->DesiredVelocity())));
    }
    if (player) {
      // Twice the distance counts where he cannot walk up to the player (a box, a shaft).
      // Beyond that no path query is needed: neither distance can hold.
      const float d = glm::distance(transform->Position(), player->Position());
      // With catchDistance 1.5 and the player 2 away, d is below 3 and the path is checked: a
      // complete one gives no catch, as 2 is not below 1.5, while an incomplete one allows it. He
      // must also see the player.
      bool close = false;
      if (d < 2.0f * catchDistance)
        close = calcNavMeshPathLength && calcNavMeshPathLength->IsPathComplete(player->Position()) ? d < catchDistance : true;
      if (close && state == EnemyState::Pursuit && SeesPlayer()) {
        CatchUPStart();
        co_return;
      }
    }
    const DoorStep ds = DoorPassageEnter(DoorVariant::Pursuit, door);
    // DoorPassageEnter has already requested the walk, so just the multipliers are left to put
    // back.
    if (ds == DoorStep::EndTask) {
      SetChaseMultipliers(1.0f);
      co_return;
    }
    if (ds == DoorStep::BrakeWait) {
      while (braking) co_await hw::NextFrame();
      DoorPassageDecide(DoorVariant::Pursuit, door);
    }
    stepTime += hw::Time::deltaTime;
    StepSound(stepTime, 0.25f);
    // Stopped with no complete path to the goal, he heads for the lastPointOnNavMesh kept by
    // M_FPSController instead.
    if (glm::length(agent->Velocity()) < 0.01f && M_FPSController::Instance && calcNavMeshPathLength &&
        !calcNavMeshPathLength->IsPathComplete(agent->Destination()))
      agent->SetDestination(M_FPSController::Instance->lastPointOnNavMesh);
    co_await hw::NextFrame();
  }
}

void AI_Enemy_Controller::StartPursuitToHidenPlace(HidePlace* hidePlace) {
  currentTask = StartTask(PursuitToHidenPlaceCor(hidePlace), "PursuitToHidenPlace");
}

hw::Task AI_Enemy_Controller::PursuitToHidenPlaceCor(HidePlace* hidePlace) {
  if (!agent || !hidePlace) co_return;
  agent->speed = 1.0f;
  SetChaseMultipliers(1.0f);
  glm::vec3 dest = hidePlace->unhidePlace ? hidePlace->unhidePlace->Position() : hidePlace->transform->Position();
  hw::NavMeshHit hit;
  // A goal up to 0.2 off the walkable mesh is moved onto it, so that the loop below can come close
  // enough to end. With no mesh that near, the raw point is used.
  if (hw::NavMesh::SamplePosition(dest, hit, 0.2f)) dest = hit.position;
  agent->SetDestination(dest);
  DoorPass door;
  float stepTime = 0.0f;
  // An agent without a stopping distance stops a hair short of its goal; a few centimetres
  // count as there, or he would stand in front of the hiding place chasing forever.
  while (glm::distance(transform->Position(), agent->Destination()) > std::max(agent->stoppingDistance, 0.05f)) {
    if (!braking) StepDriver(Normalised(Flat(agent->DesiredVelocity())) * 0.5f);
    // EndTask needs no case here, as DoorPassageEnter returns it for the Pursuit variant alone.
    if (DoorPassageEnter(DoorVariant::HidePlace, door) == DoorStep::BrakeWait) {
      while (braking) co_await hw::NextFrame();
      DoorPassageDecide(DoorVariant::HidePlace, door);
    }
    stepTime += hw::Time::deltaTime;
    StepSound(stepTime, 0.5f);
    co_await hw::NextFrame();
  }
  StepDriver(glm::vec3(0.0f));
  StartBrake();
  while (braking) co_await hw::NextFrame();
  if (hw::Transform* player = PlayerTransform()) {
    // Taken once, so he turns to where the player is at this moment. At 2 radians a second a
    // quarter turn takes about 0.8 seconds.
    const glm::vec3 direction = Flat(player->Position() - transform->Position());
    while (!TurnTowards(transform, direction, 2.0f * hw::Time::deltaTime)) co_await hw::NextFrame();
  }
  if (M_UIElementsController::Instance && M_UIElementsController::Instance->keyHole &&
      M_UIElementsController::Instance->keyHole->ActiveInHierarchy())
    co_await hw::Seconds(2);
  for (DoorController* d : hidePlace->doorControllers)
    if (d && d->closed) d->OpenCloseDoor(false);
  co_await hw::Seconds(2);
  if (SeesPlayer()) {
    CatchUPStart();
  } else {
    // He did not find the player: the chase is over (a plain request would be refused while
    // the state is still Pursuit, leaving him chasing nothing until the watchdog).
    StopCurrentRunNextCor(EnemyState::Wait, glm::vec3(0.0f), true, currentTask);
  }
}

void AI_Enemy_Controller::CatchUPStart() { currentTask = StartTask(CatchUPCor(), "CatchUPCor"); }

hw::Task AI_Enemy_Controller::CatchUPCor() {
  // Set first: from here Guard refuses other requests and PlayerDetected returns early, so the
  // scene plays on until the state is set back to None.
  state = EnemyState::CatchUP;
  ++catches;
  passingDoor = nullptr;
  if (agent) agent->ResetPath();
  if (animator) {
    animator->SetFloat(kForward, 0.0f);
    animator->SetFloat(kTurn, 0.0f);
  }
  SetChaseMultipliers(1.0f);
  catchUPEvent.Raise();
  StartBrake();
  while (braking) co_await hw::NextFrame();

  if (hw::Transform* player = PlayerTransform()) {
    const glm::vec3 newDir_e = Flat(player->Position() - transform->Position());
    float c_time_e = 0.0f;
    while (AngleDeg(transform, newDir_e) > 1.0f) {
      TurnTowards(transform, newDir_e, 4.0f * hw::Time::deltaTime);
      c_time_e += hw::Time::deltaTime;
      // At 4 radians a second half a turn takes about 0.8 seconds. The limit matters when both
      // stand on one spot: the direction is then zero, TurnTowards does nothing and the angle
      // stays at 90 degrees.
      if (c_time_e > 3.0f) break;
      co_await hw::NextFrame();
    }
    // The opposite direction, for turning the player to face him, at half the rate and with the
    // same time limit.
    const glm::vec3 newDir = Flat(transform->Position() - player->Position());
    float c_time = 0.0f;
    while (AngleDeg(player, newDir) > 1.0f) {
      TurnTowards(player, newDir, 2.0f * hw::Time::deltaTime);
      c_time += hw::Time::deltaTime;
      if (c_time > 3.0f) break;
      co_await hw::NextFrame();
    }
  }
  if (animator) animator->SetBool(kCatchUp, true);
  if (audioSource && haha) {
    audioSource->clip = haha;
    if (!audioSource->IsPlaying()) audioSource->Play();
  }
  co_await hw::Seconds(5);
  if (M_UIElementsController* hud = M_UIElementsController::Instance) {
    hud->EyesClose("Eyes_Close");
    while (hud->EyesPlaying()) co_await hw::NextFrame();
  }
  // Animator and agent are off while the transform jumps to the respawn point, so neither works on
  // him during the move. They come back after the frame's end.
  if (animator) {
    animator->SetBool(kCatchUp, false);
    animator->SetEnabled(false);
  }
  if (agent) {
    agent->ResetPath();
    agent->SetEnabled(false);
  }
  if (NeighborPoints::Instance && NeighborPoints::Instance->respawnPoint)
    transform->SetPosition(NeighborPoints::Instance->respawnPoint->Position());
  co_await hw::EndOfFrame();
  if (animator) {
    animator->SetEnabled(true);
    animator->Rebind();
  }
  if (agent) agent->SetEnabled(true);
  catchUPFinishEvent.Raise();
  // Guard would refuse the wait while the state is CatchUP. The request also restores the agent's
  // speed, which BrakeCor left at 0.
  state = EnemyState::None;
  StopCurrentRunNextCor(EnemyState::Wait, glm::vec3(0.0f), false);
}

hw::Task AI_Enemy_Controller::BrakeCor() {
  // Takes brakingSpeed off the speed per second, so from 2 at a rate of 4 it needs half a second.
  // After a second the loop gives up and the speed is set to 0 anyway. braking falls last because
  // the callers loop on it.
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
  // The same rate upwards. The loop may pass v by part of a frame or be cut off after a second, so
  // the speed is set to exactly v at the end.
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
  // Measured late in the frame, so that the movement made during the update is already in his
  // position.
  AfterFrame(hw::Time::deltaTime);
  if (hw::DebugDraw::enabled) DrawOverlay();
}

// The order must match EnemyState; a value outside the table gives a question mark.
const char* AI_Enemy_Controller::StateName(EnemyState s) {
  static const char* const names[] = {"None",         "Wait",  "WalkToPoint", "RunToPoint", "Pursuit",
                                      "Dizzy",        "Paralized", "Tranquilized", "Sleep", "WatchTV",
                                      "CatchUP",      "Sit",   "Eat",         "WalkToEat"};
  const int i = int(s);
  return i >= 0 && i < int(std::size(names)) ? names[i] : "?";
}

void AI_Enemy_Controller::DrawOverlay() {
  // Developer overlay only: his state, where he is going, the path there, the door he is
  // passing, his view cone and how far he hears (walking distance, drawn as a circle).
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
  if (passingDoor) {
    line += "  door ";
    line += passingDoor->gameObject->name;
    line += passingDoor->closed ? " (closed)" : " (open)";
  }
  hw::DebugDraw::Texts().push_back(std::move(line));

  const glm::vec3 feet = transform->Position() + up;
  // The view cone: its edges and rim at the visible distance in force (all round in a chase).
  if (const EnemyRaycaster* eyes = EnemyRaycaster::Instance) {
    const float reach = eyes->detectMinDistance;
    // A half angle of 180 closes the rim to a full circle. With a field of view of 90, half is 45
    // and each of the 24 rim pieces spans 3.75 degrees.
    const float half = state == EnemyState::Pursuit ? 180.0f : eyes->fieldOfView * 0.5f;
    const glm::vec3 fwd = Normalised(Flat(transform->Forward()));
    const glm::vec4 coneColour(0.2f, 1.0f, 0.3f, 1.0f);
    auto dirAt = [&](float deg) { return glm::angleAxis(glm::radians(deg), glm::vec3(0, 1, 0)) * fwd; };
    hw::DebugDraw::Line(feet, feet + dirAt(half) * reach, coneColour);
    hw::DebugDraw::Line(feet, feet + dirAt(-half) * reach, coneColour);
    constexpr int kArc = 24;
    for (int i = 0; i < kArc; ++i) {
      const float a0 = -half + 2.0f * half * float(i) / kArc, a1 = -half + 2.0f * half * float(i + 1) / kArc;
      hw::DebugDraw::Line(feet + dirAt(a0) * reach, feet + dirAt(a1) * reach, coneColour);
    }
  }
  // The hearing reach: how far away the loudest noise still makes him walk, at the time of day.
  if (maxHearingDistance > 0.0f) {
    const float threshold = TimeNWeatherController::day ? 0.14f : 0.1f;
    float heard = 0.0f;
    // Searches inwards from the limit and keeps the first distance whose noise passes the
    // threshold. The curve is read by nearness, 1 beside him and 0 at the limit: with a limit of
    // 32, a distance of 8 reads it at 0.75. If nothing passes, the circle shrinks to a point.
    for (int i = 64; i >= 0; --i) {
      const float l = maxHearingDistance * float(i) / 64.0f;
      if (noiseByDistance.Evaluate((maxHearingDistance - l) / maxHearingDistance) > threshold) {
        heard = l;
        break;
      }
    }
    constexpr int kCircle = 48;
    for (int i = 0; i < kCircle; ++i) {
      const float a0 = 6.2831853f * float(i) / kCircle, a1 = 6.2831853f * float(i + 1) / kCircle;
      hw::DebugDraw::Line(feet + glm::vec3(std::sin(a0), 0, std::cos(a0)) * heard,
                          feet + glm::vec3(std::sin(a1), 0, std::cos(a1)) * heard, {0.9f, 0.5f, 1.0f, 1.0f});
    }
  }
}

void AI_Enemy_Controller::AfterFrame(float dt) {
  const glm::vec3 pos = transform->Position();
  calc_speed = dt > 0.0f ? glm::distance(prevFramePos, pos) / dt : 0.0f;
  tempSumSpeed += calc_speed;
  // Uses the average of the last finished window, so the time builds up after a slow window and
  // not during the first one. This is the long clock ResetEnemy reads.
  if (avgSpeedBy_N_Frames < kLowSpeed) extraReset += dt;
  if (hw::Time::frameCount % kWindow == 0) {
    avgSpeedBy_N_Frames = tempSumSpeed / float(kWindow);
    tempSumSpeed = 0.0f;
    // A faster window cancels the pending reset and clears the long clock. A slow one schedules
    // ResetEnemy 30 seconds ahead, and resetStarted keeps the slow windows after it from
    // scheduling more.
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
  WatchProgress(dt);

  // Compared once a frame, so a state that changes and changes back in between raises nothing.
  // Going from a chase into a catch raises stopPursuit.
  if (state != prevState) {
    if (state == EnemyState::Pursuit) startPursuit.Raise();
    if (prevState == EnemyState::Pursuit) stopPursuit.Raise();
    prevState = state;
  }
}

void AI_Enemy_Controller::WatchProgress(float dt) {
  // Only a walk or a chase has a way to make progress along; whatever else he does starts over.
  const bool going = state == EnemyState::WalkToPoint || state == EnemyState::RunToPoint || state == EnemyState::Pursuit;
  if (!going || !agent || !agent->HasPath()) {
    noProgressTime = 0.0f;
    leastLeft_ = -1.0f;
    return;
  }
  const glm::vec3 dest = agent->Destination();
  const float left = agent->RemainingDistance();
  // Progress is a goal that has moved more than 1 unit, or a way left shorter than the mark by
  // more than 0.5: with 12.0 marked, 11.6 does not count and 11.4 does. This catches what the
  // speed check misses, such as pacing to and fro fast enough to look busy. A negative mark means
  // none is set yet.
  if (leastLeft_ < 0.0f || glm::distance(dest, progressDest_) > 1.0f || left < leastLeft_ - kProgressStep) {
    progressDest_ = dest;
    leastLeft_ = left;
    noProgressTime = 0.0f;
    return;
  }
  noProgressTime += dt;
  if (noProgressTime <= kNoProgress) return;
  noProgressTime = 0.0f;
  leastLeft_ = -1.0f;
  ++progressResets;
  Unstick(false);
}

// Sends him back to waiting. The mild form leaves the states from Dizzy to CatchUP alone, so sleep
// and television run their course. The forced form sets None first, which gets him past Guard even
// from those.
void AI_Enemy_Controller::Unstick(bool forced) {
  // A chase ended here ends like every other: back to his own pace.
  if (state == EnemyState::Pursuit) {
    SetChaseMultipliers(1.0f);
    passingDoor = nullptr;
  }
  if (forced) {
    state = EnemyState::None;
    StopCurrentRunNextCor(EnemyState::Wait, glm::vec3(0.0f), true, currentTask);
  } else if (state < EnemyState::Dizzy || state > EnemyState::CatchUP) {
    StopCurrentRunNextCor(EnemyState::Wait, glm::vec3(0.0f), true);
  }
}

void AI_Enemy_Controller::ResetEnemy() {
  // Runs 30 seconds after a slow window, and acts only if the average is still low. Up to 120
  // seconds of slow time, or 180 when seated, he gets the mild Unstick, which does nothing to a
  // seated enemy; beyond that the forced one.
  if (avgSpeedBy_N_Frames < kLowSpeed) {
    const bool seated = state == EnemyState::Sleep || state == EnemyState::WatchTV;
    if (extraReset > (seated ? 180.0f : 120.0f)) {
      Unstick(true);
      extraReset = 0.0f;
      return;
    }
    Unstick(false);
  }
  // Lets the next slow window schedule another try.
  resetStarted = false;
}
