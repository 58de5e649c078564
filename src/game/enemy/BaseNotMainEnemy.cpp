/*
 * Runs a guard animal as a state machine. Each OnUpdate advances the current state by one step,
 * stops the sit timer and clears the animator flags outside Wait and Eat, then turns the body and
 * sets pace and animation from the agent's wanted velocity. DetectPlayer and Hearing can switch
 * the state from outside that step, and the zone's enter and exit events keep the steak list from
 * which the Wait step picks a target. OnStart has to run before the first update, because the
 * steps read the transform, the path planner and the random stream it sets up.
 */
#include "game/enemy/BaseNotMainEnemy.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/tasks/Time.h"
#include "game/core/RandomStream.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/enemy/CalcNavMeshPathLength.h"
#include "game/enemy/DangerousZoneController.h"
#include "game/enemy/EnemyPath.h"
#include "game/enemy/EnemyRaycaster.h"
#include "game/enemy/SafeZoneController.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/M_Inventory.h"
#include "game/player/M_FPSController.h"

// The getters that go through a pointer test it first and fall back to an empty path, a zero
// vector, 0 or false, so they can be read before OnStart has filled the pointers or while there is
// no target.
HW_COMPONENT(BaseNotMainEnemy) {
  t.Field("_agent", &BaseNotMainEnemy::_agent)
      .Field("_animator", &BaseNotMainEnemy::_animator)
      .Field("audioSource", &BaseNotMainEnemy::audioSource)
      .Field("defaultSound", &BaseNotMainEnemy::defaultSound)
      .Field("detectSound", &BaseNotMainEnemy::detectSound)
      .Field("distractingSound", &BaseNotMainEnemy::distractingSound)
      .Field("agentWalkSpeed", &BaseNotMainEnemy::agentWalkSpeed)
      .Field("agentRunSpeed", &BaseNotMainEnemy::agentRunSpeed)
      .Field("minTurnSpeed", &BaseNotMainEnemy::minTurnSpeed)
      .Field("maxTurnSpeed", &BaseNotMainEnemy::maxTurnSpeed)
      .Field("detectDistance", &BaseNotMainEnemy::detectDistance)
      .Field("fieldOfView", &BaseNotMainEnemy::fieldOfView)
      .Field("moveFromAnimation", &BaseNotMainEnemy::moveFromAnimation)
      .Field("path", &BaseNotMainEnemy::path)
      .Field("_layerMask", &BaseNotMainEnemy::_layerMask)
      .Field("planeNormal", &BaseNotMainEnemy::planeNormal)
      .Field("state", &BaseNotMainEnemy::state, false)
      .Expose("startAngularSpeed", &BaseNotMainEnemy::startAngularSpeed)
      .Expose("lastSightPosition", &BaseNotMainEnemy::lastSightPosition)
      .Expose("objOnTarget", &BaseNotMainEnemy::objOnTarget)
      .Expose("forwardValue", &BaseNotMainEnemy::forwardValue)
      .Expose("turnValue", &BaseNotMainEnemy::turnValue)
      .Expose("waiting", &BaseNotMainEnemy::waiting)
      .Expose("pursuitresetTimer", &BaseNotMainEnemy::pursuitresetTimer)
      .Expose("barks", &BaseNotMainEnemy::barks)
      .Expose("steaksEaten", &BaseNotMainEnemy::steaksEaten)
      .Expose("alerts", &BaseNotMainEnemy::alerts)
      .ExposeGetter("steaksInZone", [](const BaseNotMainEnemy& g) { return int(g.distractingObjectsInZone.size()); })
      .ExposeGetter("target", [](const BaseNotMainEnemy& g) {
        return g.t_item && g.t_item->itemTransform ? g.t_item->itemTransform->Path() : std::string();
      })
      .ExposeGetter("destination", [](const BaseNotMainEnemy& g) {
        return g._agent ? g._agent->Destination() : glm::vec3(0.0f);
      })
      .ExposeGetter("speed", [](const BaseNotMainEnemy& g) { return g._agent ? double(g._agent->speed) : 0.0; })
      .ExposeGetter("sitting", [](const BaseNotMainEnemy& g) {
        return g._animator && g._animator->GetBool(hw::Animator::ParamId("Sit_b"));
      })
      .ExposeGetter("eating", [](const BaseNotMainEnemy& g) {
        return g._animator && g._animator->GetBool(hw::Animator::ParamId("Eat_b"));
      })
      .ExposeGetter("barking", [](const BaseNotMainEnemy& g) {
        return g._animator && g._animator->GetBool(hw::Animator::ParamId("Bark_b"));
      })
      .ExposeGetter("speedParam", [](const BaseNotMainEnemy& g) {
        return g._animator ? double(g._animator->GetFloat(hw::Animator::ParamId("Speed_f"))) : 0.0;
      });
}

namespace {
constexpr uint32_t kSpeed = hw::Animator::ParamId("Speed_f");
constexpr uint32_t kSit = hw::Animator::ParamId("Sit_b");
constexpr uint32_t kEat = hw::Animator::ParamId("Eat_b");
constexpr uint32_t kBark = hw::Animator::ParamId("Bark_b");
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
// The steak list's box is the zone's grown by this much in each size component.
constexpr float kListMargin = 0.5f;
// Noises in the scene's first seconds are things settling, not the player.
constexpr double kDeafStart = 3.0;
constexpr float kPursuitReset = 5.0f;
constexpr float kBarkDistance = 2.5f;
constexpr float kEatDistance = 1.0f;
// While eating it only minds noises of a player this near.
constexpr float kEatingHearing = 3.0f;
// A full steak (charge 1) lasts 100 s.
constexpr float kEatRate = 0.01f;

hw::Transform* PlayerTransform() {
  const M_FPSController* p = M_FPSController::Instance;
  return p ? p->playerTransform : nullptr;
}

// Takes out the part of v along the normal. Dividing by the squared length lets the normal have
// any length: v (1,3,0) with normal (0,2,0) gives 6/4 = 1.5, takes off (0,3,0) and leaves (1,0,0).
// A normal near zero returns v unchanged instead of dividing by zero.
glm::vec3 Flatten(const glm::vec3& v, const glm::vec3& normal) {
  const float n2 = glm::dot(normal, normal);
  return n2 > 1e-12f ? v - normal * (glm::dot(v, normal) / n2) : v;
}

bool IsRun(EnemyState s) { return s == EnemyState::RunToPoint || s == EnemyState::Pursuit; }
}  // namespace

// Constructor and destructor are defined here, not in the header, because the unique_ptr member
// needs the full CalcNavMeshPathLength type, which the header only forward-declares.
BaseNotMainEnemy::BaseNotMainEnemy() = default;
BaseNotMainEnemy::~BaseNotMainEnemy() = default;

// The events carry items of other kinds too; the handlers sort out the steaks. They touch only the
// list, so an event that comes before OnStart needs nothing from it.
void BaseNotMainEnemy::OnCreate() {
  SubscribeWhileEnabled(DangerousZoneController::ObjEnterToZone, &BaseNotMainEnemy::AddDistractingItem);
  SubscribeWhileEnabled(DangerousZoneController::ObjExitFromZone, &BaseNotMainEnemy::RemoveDistractingItem);
}

void BaseNotMainEnemy::OnStart() {
  if (!_agent) _agent = GetComponent<hw::NavMeshAgent>();
  if (!_animator) _animator = GetComponent<hw::Animator>();
  if (!audioSource) audioSource = GetComponent<hw::AudioSource>();
  _transform = transform;
  rng_ = RandomStreamFor(gameObject->name);
  calcNavMeshPathLength = std::make_unique<CalcNavMeshPathLength>(_agent);
  if (_agent) {
    startAngularSpeed = _agent->angularSpeed;
    // The agent carries it; it turns itself (Move).
    _agent->updatePosition = true;
    _agent->updateRotation = false;
  }
  // Comes after the animator and rng_ are set: the timer task raises the sit flag on the one and
  // draws its length from the other.
  StartWaitTimer();
  state = EnemyState::Wait;
  SetDestination(_transform->Position());
}

// The comparison is with the last destination set, not with last frame's request, so small steps
// add up: a target creeping 2 cm a frame is planned again on the third frame, at 6 cm.
void BaseNotMainEnemy::SetDestination(const glm::vec3& at) {
  // The same place again (standing still, a chase after a player who stands) plans nothing.
  if (!_agent || glm::distance(_agent->Destination(), at) < 0.05f) return;
  _agent->SetDestination(at);
}

void BaseNotMainEnemy::PlayOnce(const hw::AudioClipRef& clip) {
  if (audioSource && clip) audioSource->PlayOneShot(clip);
}

// ---- the sit timer ----------------------------------------------------------------------------

void BaseNotMainEnemy::StartWaitTimer(float time) {
  StopTask(waitTimerCor);
  waitTimerCor = StartTask(WaitTimerCor(time), "WaitTimerCor");
}

// The lines after the wait run only if the timer finishes. A stopped task leaves the sit flag and
// waiting set, so whoever stops it must clear both, as OnUpdate does.
hw::Task BaseNotMainEnemy::WaitTimerCor(float time) {
  waiting = true;
  if (_animator) _animator->SetBool(kSit, true);
  co_await hw::Seconds(time > 0.0f ? time : rng_.NextFloat(5.0f, 15.0f));
  if (_animator) _animator->SetBool(kSit, false);
  waiting = false;
}

void BaseNotMainEnemy::ResetAnimatorBools() {
  if (!_animator) return;
  _animator->SetBool(kEat, false);
  _animator->SetBool(kSit, false);
  _animator->SetBool(kBark, false);
}

// ---- every frame ------------------------------------------------------------------------------

void BaseNotMainEnemy::OnUpdate() {
  const float dt = hw::Time::deltaTime;
  barking_ = false;
  // The step runs before the state test and Move, so a state it picks has its flags cleared and
  // its pace applied in the same frame.
  StateStep(dt);
  if (state != EnemyState::Wait && state != EnemyState::Eat) {
    StopTask(waitTimerCor);
    ResetAnimatorBools();
    waiting = false;
  }
  // It barks exactly while it stands at the player it sees.
  if (_animator) _animator->SetBool(kBark, barking_);
  Move(_agent ? _agent->DesiredVelocity() : glm::vec3(0.0f), false, false);
}

void BaseNotMainEnemy::OnLateUpdate() {
  // A chase looks every frame from its own step; otherwise every 5th frame is enough.
  if (state != EnemyState::Pursuit && hw::Time::frameCount % 5 == 0) DetectPlayer();
}

// One step of the current state. Changes go through StateChanger and the new case runs from the
// next frame on, except that DetectPlayer may set Pursuit again in the middle of the chase step.
void BaseNotMainEnemy::StateStep(float dt) {
  const glm::vec3 here = _transform->Position();
  const uint64_t frame = hw::Time::frameCount;
  switch (state) {
    case EnemyState::Wait: {
      SetDestination(here);
      // The choice of what to do next is held back until the timer clears waiting. States that
      // return to Wait without starting the timer get their choice on the very next step.
      if (waiting) break;
      // Forgets a target left over from a walk or meal that a noise or a chase broke off. With it
      // null, CheckList only prunes the list.
      t_item = nullptr;
      CheckList();
      InventoryItem* best = nullptr;
      float bestDistance = 0.0f;
      for (InventoryItem* item : distractingObjectsInZone) {
        if (!item->itemTransform) continue;
        const glm::vec3 at = item->itemTransform->Position();
        // The list's box reaches 0.25 m past the zone on each side, so a steak in that rim stays
        // listed but is not chosen.
        if (!DangerousZoneController::Contains(at)) continue;
        const float d = glm::distance(at, here);
        // Nearest by straight line; on a tie the earlier entry stays. This cheap test comes before
        // the path test, so no path is planned for steaks that could not win.
        if (best && d >= bestDistance) continue;
        if (!calcNavMeshPathLength->IsPathComplete(at)) continue;
        best = item;
        bestDistance = d;
      }
      const M_Inventory* inv = M_Inventory::Instance;
      if (best && (!inv || best->itemTransform->Parent() != inv->inventoryObjects)) best = nullptr;
      t_item = best;
      if (t_item) {
        SetDestination(t_item->itemTransform->Position());
        StateChanger(EnemyState::WalkToEat);
      } else {
        // Without a path it is sent to where it stands, so the walk ends at once and it sits down
        // again.
        SetDestination(path ? path->GetNextPoint() : here);
        StateChanger(EnemyState::WalkToPoint);
      }
      break;
    }
    case EnemyState::WalkToPoint:
    case EnemyState::RunToPoint:
      // Without an agent the walk counts as finished, so the state cannot hang here.
      if (!_agent || _agent->RemainingDistance() < _agent->stoppingDistance) {
        StateChanger(EnemyState::Wait);
        StartWaitTimer();
      }
      break;
    case EnemyState::Pursuit: {
      // A success also refreshes lastSightPosition and objOnTarget, which the rest of this step
      // reads. A miss keeps the old position, so the chase goes on to where the player was last
      // seen.
      if (DetectPlayer()) {
        pursuitresetTimer = 0.0f;
      } else {
        pursuitresetTimer += dt;
        if (pursuitresetTimer > kPursuitReset) {
          StateChanger(EnemyState::Wait);
          StartWaitTimer();
          pursuitresetTimer = 0.0f;
          break;
        }
      }
      SetDestination(lastSightPosition);
      // Set the neighbour on the player: where it saw them, and the chase itself.
      if (EnemyRaycaster* eyes = EnemyRaycaster::Instance; eyes && !eyes->objectOnTarget)
        eyes->lastSightPosition = lastSightPosition;
      // Asks on each chase step until the neighbour is in Pursuit himself; alerts counts these
      // calls, so one chase can add more than one.
      if (AI_Enemy_Controller* enemy = AI_Enemy_Controller::Instance; enemy && enemy->state != EnemyState::Pursuit) {
        enemy->PlayerDetected();
        ++alerts;
      }
      // The frame test comes first, so the random stream is drawn from only on every 30th frame.
      if (frame % 30 == 0 && rng_.NextInt(0, 2) == 0) {
        PlayOnce(detectSound);
        ++barks;
      }
      // Within 2.5 m of the last seen position there are two outcomes: with the player in sight it
      // halts, replacing the destination set above, and barks; with nobody in sight it gives up
      // without waiting for the 5 s timer.
      if (glm::distance(here, lastSightPosition) < kBarkDistance) {
        if (objOnTarget) {
          SetDestination(here);
          barking_ = true;
        } else {
          StateChanger(EnemyState::Wait);
          StartWaitTimer();
        }
      }
      break;
    }
    case EnemyState::Eat:
      CheckList();
      if (!t_item) {
        // No sit timer is started: waiting was already cleared during the walk to the steak, so
        // the next step looks for another steak or walks on.
        StateChanger(EnemyState::Wait);
        break;
      }
      if (t_item->ChargeLevel() > 0.0f) {
        // Arrival gates only the eating animation; the charge below drains from the first step in
        // this state. The 0.1 m of slack accepts an agent that halts just outside its stopping
        // distance.
        const bool arrived = !_agent || _agent->RemainingDistance() <= _agent->stoppingDistance + 0.1f;
        if (arrived && _animator && !_animator->GetBool(kEat)) _animator->SetBool(kEat, true);
        if (frame % 60 == 0) PlayOnce(rng_.NextInt(0, 3) < 2 ? distractingSound : defaultSound);
        t_item->ChargeLevel(t_item->ChargeLevel() - kEatRate * dt);
      }
      // Tested again after the drain, not as an else, so the frame that uses up the last charge
      // also finishes the steak. One that comes in with no charge is finished right away.
      if (t_item->ChargeLevel() <= 0.0f) {
        // Eaten: the steak waits at its start, whole, for the next throw.
        if (hw::Transform* st = t_item->itemTransform) {
          st->SetPosition(t_item->newGamePosition);
          st->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        }
        if (hw::Rigidbody* body = t_item->rigidBody) {
          body->SetVelocity(glm::vec3(0.0f));
          body->SetAngularVelocity(glm::vec3(0.0f));
        }
        // As it lay at the start of a game: held there until the player moves it.
        if (t_item->kinematicOnStart) t_item->RigidBodyDisabled(true);
        t_item->ChargeLevel(1.0f);
        // Only the target is dropped. The steak's list entry stays until CheckList finds it
        // outside the box or the exit event removes it.
        t_item = nullptr;
        ++steaksEaten;
        ResetAnimatorBools();
        StateChanger(EnemyState::Wait);
      }
      break;
    case EnemyState::WalkToEat:
      // Has to come first: a target that survives it is listed and has an itemTransform, which the
      // distance test below reads.
      CheckList();
      if (!t_item) {
        StateChanger(EnemyState::Wait);
      } else if (glm::distance(here, t_item->itemTransform->Position()) < kEatDistance) {
        // The last step up to it: the agent stops within its stopping distance of the steak,
        // which puts the muzzle of a dog this long on the meat.
        SetDestination(t_item->itemTransform->Position());
        StateChanger(EnemyState::Eat);
      }
      break;
    default:
      // States this guard has no step for, None among them, fall back to Wait.
      StateChanger(EnemyState::Wait);
      break;
  }
}

// ---- moving -----------------------------------------------------------------------------------

void BaseNotMainEnemy::Move(glm::vec3 moveDir, bool /*jump*/, bool /*crouch*/) {
  // Only longer vectors are cut to length 1; shorter ones keep their size, so a slow move gives a
  // smaller forwardValue.
  const float len = glm::length(moveDir);
  if (len > 1.0f) moveDir /= len;
  glm::vec3 local = _transform->InverseTransformDirection(moveDir);
  local = Flatten(local, planeNormal);
  // The heading error is 0 straight ahead, positive towards local +x and about 1.571 at a right
  // angle. A zero move gives atan2(0, 0) = 0, so a standing guard does not turn.
  turnValue = std::atan2(local.x, local.z);
  forwardValue = local.z;
  if (_agent) {
    // Set on each call from the state, so a switch between walking and running needs no other code
    // to change the pace.
    _agent->speed = IsRun(state) ? agentRunSpeed : agentWalkSpeed;
    _agent->angularSpeed = startAngularSpeed;
  }
  if (!moveFromAnimation) {
    // Backing up turns at the standing rate: the blend stops at its ends.
    const float turnSpeed = minTurnSpeed + (maxTurnSpeed - minTurnSpeed) * std::clamp(forwardValue, 0.0f, 1.0f);
    // The turn slows as the error shrinks. With the default rates and a full-length move 45
    // degrees to the side, forwardValue is 0.707 and the error 0.785, so the rate is 180 + 180 *
    // 0.707 = 307, and 307 * 0.785 gives about 241 degrees per second.
    _transform->Rotate(glm::vec3(0.0f, turnSpeed * turnValue * hw::Time::deltaTime, 0.0f), true);
  }
  AnimatorUpdate(moveDir);
}

void BaseNotMainEnemy::AnimatorUpdate(const glm::vec3& /*move*/) {
  if (!_animator) return;
  // At full forward the animator gets 1 / 1.7 = 0.59 for a walk and seven times that, 4.12, for a
  // run.
  const float speed = forwardValue / 1.7f * (IsRun(state) ? 7.0f : 1.0f);
  _animator->SetFloat(kSpeed, speed, 0.1f, hw::Time::deltaTime);
}

void BaseNotMainEnemy::StateChanger(EnemyState nextState) { state = nextState; }

// ---- senses -----------------------------------------------------------------------------------

bool BaseNotMainEnemy::DetectPlayer() {
  // The player must be inside the danger zone, off the safe zone, within the view cone and first
  // on the sight ray. Success itself switches to Pursuit. A non-null transform here also means fps
  // is non-null, as both come from the same Instance.
  hw::Transform* player = PlayerTransform();
  const M_FPSController* fps = M_FPSController::Instance;
  if (!player || SafeZoneController::onSafeZone || !DangerousZoneController::Contains(player->Position())) {
    objOnTarget = nullptr;
    return false;
  }
  const glm::vec3 here = _transform->Position();
  const glm::vec3 eye = here + kUp;
  const glm::vec3 toPlayer = player->Position() + kUp * 0.8f - eye;
  const float length = glm::length(toPlayer);
  const glm::vec3 dir = length > 1e-6f ? toPlayer / length : _transform->Forward();
  // The cone is measured on the plane only, so a height difference does not narrow it; the ray
  // keeps the full direction.
  const glm::vec3 flat = Flatten(dir, planeNormal);
  const glm::vec3 forward = Flatten(_transform->Forward(), planeNormal);

  // With the default 180 degrees and 50 m, a calm guard sees 90 degrees to either side; while
  // eating this shrinks to 30 degrees and 5 m. A chase opens the cone to 360 but keeps the
  // distance.
  float fov = fieldOfView, distance = detectDistance;
  if (state == EnemyState::Eat) {
    fov /= 3.0f;
    distance /= 10.0f;
  } else if (state == EnemyState::Pursuit) {
    fov = 360.0f;
  }
  const float fl = glm::length(flat), fw = glm::length(forward);
  // If either direction has no length on the plane, as with a player straight above, the angle
  // counts as 0 and the ray decides.
  const float cosAngle = fl > 1e-6f && fw > 1e-6f ? glm::dot(flat, forward) / (fl * fw) : 1.0f;
  // Rounding can push the cosine just past 1, where acos returns NaN and the cone test would fail;
  // the clamp prevents that.
  const float angle = glm::degrees(std::acos(std::clamp(cosAngle, -1.0f, 1.0f)));
  if (angle < fov * 0.5f) {
    hw::RaycastHit hit;
    // What the player carries is the player too (an item in hand has its own collider).
    if (hw::Physics::Raycast(eye, dir, hit, distance, _layerMask) && hit.transform && hit.transform->IsChildOf(player)) {
      objOnTarget = player->gameObject;
      // The chase needs a spot the agent can reach. If no complete path leads to the player, the
      // player's last point on the mesh is used.
      lastSightPosition = calcNavMeshPathLength && calcNavMeshPathLength->IsPathComplete(player->Position())
                              ? player->Position()
                              : fps->lastPointOnNavMesh;
      StateChanger(EnemyState::Pursuit);
      return true;
    }
  }
  objOnTarget = nullptr;
  return false;
}

// Turns a noise inside the zone into a walk or run to its position. A guard already chasing
// ignores it; a sitting one gets up, as the next OnUpdate stops the timer.
void BaseNotMainEnemy::Hearing(const NoiseInfo& noise) {
  if (hw::Time::TimeSinceLevelLoad() < kDeafStart) return;
  const hw::BoxCollider* zone = DangerousZoneController::boxCollider;
  if (!zone || !DangerousZoneController::Contains(noise.noisePosition)) return;
  const glm::vec3 here = _transform->Position();
  if (state == EnemyState::Eat) {
    hw::Transform* player = PlayerTransform();
    if (!player || glm::distance(player->Position(), here) > kEatingHearing) return;
  }
  if (state == EnemyState::Pursuit) return;
  // The length of the zone box's diagonal is the scale for loudness; the test below keeps a box of
  // no size from dividing by zero.
  const float s = glm::length(zone->GetBounds().Size());
  if (s <= 0.0f) return;
  const float d = glm::distance(noise.noisePosition, here);
  const float strength = (s - d) / s * noise.noiseLevel;
  // Strength sets only the pace: however faint, a noise that got this far is walked to. At level 1
  // and a 20 m diagonal, a noise 1 m off scores 0.95 and is run to, one 4 m off scores 0.8 and is
  // walked to.
  StateChanger(strength > 0.9f ? EnemyState::RunToPoint : EnemyState::WalkToPoint);
  SetDestination(noise.noisePosition);
}

// ---- steaks -----------------------------------------------------------------------------------

void BaseNotMainEnemy::CheckList() {
  hw::Bounds box;
  if (const hw::BoxCollider* zone = DangerousZoneController::boxCollider) {
    box = zone->GetBounds();
    box.min -= glm::vec3(kListMargin * 0.5f);
    box.max += glm::vec3(kListMargin * 0.5f);
  }
  // Entries are raw pointers read on each pass, so an item has to stay alive for as long as it is
  // listed.
  std::erase_if(distractingObjectsInZone, [&](InventoryItem* item) {
    return !item->itemTransform || !item->itemTransform->gameObject->ActiveInHierarchy() ||
           !box.Contains(item->itemTransform->Position());
  });
  if (!t_item) return;
  const M_Inventory* inv = M_Inventory::Instance;
  const bool listed =
      std::find(distractingObjectsInZone.begin(), distractingObjectsInZone.end(), t_item) != distractingObjectsInZone.end();
  // The target must still be listed and still hang under inventoryObjects; a steak moved to
  // another parent is given up even while it lies inside the box.
  if (!listed || !inv || t_item->itemTransform->Parent() != inv->inventoryObjects) t_item = nullptr;
}

void BaseNotMainEnemy::AddDistractingItem(InventoryItem* item) {
  if (!item || item->name != "Steak") return;
  // Keeps one entry per steak when an enter event repeats for one already listed.
  if (std::find(distractingObjectsInZone.begin(), distractingObjectsInZone.end(), item) != distractingObjectsInZone.end())
    return;
  distractingObjectsInZone.push_back(item);
}

void BaseNotMainEnemy::RemoveDistractingItem(InventoryItem* item) {
  if (!item || item->name != "Steak") return;
  // A current target is not cleared here; the next CheckList sees that it is no longer listed and
  // drops it.
  std::erase(distractingObjectsInZone, item);
}
