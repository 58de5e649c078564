/*
 * Drives the car along the points of AICarPoints and plays the arrival around it. Two flows run
 * side by side: OnUpdate feeds waypoints to the agent, tilts the body to the ground and switches
 * the car off at destroyPoint, while the ArrivalQuest task seats the player, brakes, lets the
 * player out, parks and later drives off. They meet in the agent: the task changes its speed and
 * switches it off and on, and OnUpdate hands out points only while it is on. The parked car waits
 * until completeArrived is set from outside the task.
 */
#include "game/car/CarAIController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/glm.hpp>

#include "engine/animation/Animator.h"
#include "engine/animation/ClipAnimation.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"
#include "game/car/AICarPoints.h"
#include "game/devices/DoorController.h"
#include "game/player/M_FPSController.h"
#include "game/player/M_UIElementsController.h"
#include "game/story/GlobalSettings.h"
#include "game/story/StoryLineHelper.h"
#include "game/text/LocalizationForTextEditor.h"
#include "game/text/PopUpMassages.h"

namespace {

const char* PhaseName(CarAIController::Phase p) {
  using P = CarAIController::Phase;
  switch (p) {
    case P::Idle: return "Idle";
    case P::Driving: return "Driving";
    case P::Braking: return "Braking";
    case P::GettingOut: return "GettingOut";
    case P::Parked: return "Parked";
    case P::Leaving: return "Leaving";
    case P::Gone: return "Gone";
  }
  return "Idle";
}

hw::Transform* ChildNamed(hw::Transform* root, std::string_view name) {
  if (!root) return nullptr;
  for (hw::Transform* c : root->Children())
    if (c->gameObject->name == name) return c;
  return nullptr;
}

void ShowPopUp(std::string_view name, float seconds) {
  if (M_UIElementsController* hud = M_UIElementsController::Instance) hud->ShowPopUp(PopUpMassages::Find(name), seconds);
}

}  // namespace

HW_COMPONENT(CarAIController) {
  t.Field("playerPos", &CarAIController::playerPos)
      .Field("keyPlace", &CarAIController::keyPlace)
      .Field("openedDoor", &CarAIController::openedDoor)
      .Field("trunk", &CarAIController::trunk)
      .Field("target", &CarAIController::target)
      .Field("layermask", &CarAIController::layermask)
      .Field("aiCarPoints", &CarAIController::aiCarPoints)
      .Field("meshObstacle", &CarAIController::meshObstacle)
      .Field("stopDistance", &CarAIController::stopDistance)
      .Range(0.0, 100.0)
      .Field("braking", &CarAIController::braking)
      .Range(0.01, 100.0)
      .Field("exitSpeed", &CarAIController::exitSpeed)
      .Range(0.01, 20.0)
      .Field("controlDelay", &CarAIController::controlDelay)
      .Range(0.0, 60.0)
      .Expose("step", &CarAIController::step)
      .ExposeGetter("phase", [](const CarAIController& c) { return std::string(PhaseName(c.CurrentPhase())); })
      .ExposeGetter("startSpeed", [](const CarAIController& c) { return c.StartSpeed(); })
      .Method("DelayedRun", &CarAIController::DelayedRun)
      .Method("StartArrivalQuest", &CarAIController::StartArrivalQuest);
  hw::RegisterEvent("CarAIController.ArrivedCompleteEvent", &CarAIController::ArrivedCompleteEvent);
}

void CarAIController::OnCreate() {
  // Resolved at creation: the quest line puts the key at keyPlace before the first frame,
  // whichever of the two starts first.
  _transform = transform;
  _agent = GetComponent<hw::NavMeshAgent>();
  _carTransform = ChildNamed(transform, "Car");
  if (!playerPos) playerPos = ChildNamed(_carTransform, "playerPos");
  if (!keyPlace) keyPlace = ChildNamed(_carTransform, "KeyPlace");
  _exitPoint = ChildNamed(_carTransform, "ExitPoint");
  if (!openedDoor)
    if (hw::Transform* d = ChildNamed(_carTransform, "door_R")) openedDoor = d->gameObject->GetComponent<DoorController>();
  if (!trunk && _carTransform) {
    std::vector<DoorController*> doors;
    _carTransform->gameObject->GetComponentsInChildren<DoorController>(doors, true);
    for (DoorController* d : doors)
      if (d->gameObject->name == "car_trunk") trunk = d;
  }
}

void CarAIController::OnStart() {
  if (!aiCarPoints) aiCarPoints = hw::GameObject::FindObjectOfType<AICarPoints>(true);
  if (aiCarPoints) SetDestinationPoint(aiCarPoints->CurrentWayPoint());
  if (!meshObstacle) meshObstacle = GetComponent<hw::NavMeshObstacle>();
  // An obstacle cuts its hole in the mesh right under the car's own agent, so it stays off until
  // the car is parked.
  if (meshObstacle) meshObstacle->SetEnabled(false);
  // A continued game has had its arrival.
  if (!GlobalSettings::GetNewGame()) {
    completeArrived = true;
    phase_ = Phase::Gone;
    gameObject->SetActive(false);
  }
}

void CarAIController::SetDestinationPoint(hw::Transform* point) {
  if (_agent && point) _agent->SetDestination(point->Position());
}

void CarAIController::OnUpdate() {
  // A parked car has its agent off and must not use up points.
  if (_agent && _agent->IsActiveAndEnabled() && aiCarPoints && _agent->RemainingDistance() < 0.5f)
    SetDestinationPoint(aiCarPoints->nextWayPoint());
  PitchToGround();
  if (_carTransform && aiCarPoints && aiCarPoints->destroyPoint &&
      glm::distance(_carTransform->Position(), aiCarPoints->destroyPoint->Position()) < 0.5f) {
    phase_ = Phase::Gone;
    gameObject->SetActive(false);
  }
}

void CarAIController::PitchToGround() {
  if (!_carTransform) return;
  // Starts one unit above the car's origin and reaches 3 units down, so ground up to about 2 units
  // below an upright car is found.
  const int n = hw::Physics::RaycastAll(_transform->Position() + _transform->Up(), glm::vec3(0, -1, 0), hits_, 3.0f, layermask);
  // The car's own body is not the ground under it.
  const hw::RaycastHit* ground = nullptr;
  for (int i = 0; i < n && !ground; ++i)
    if (!(hits_[size_t(i)].transform && hits_[size_t(i)].transform->IsChildOf(_transform))) ground = &hits_[size_t(i)];
  if (!ground) return;
  // The turn limit is a quarter radian for each unit driven: at speed 8 step is 2 radians a
  // second, about 1.9 degrees in a frame of 1/60 second.
  step = 0.25f * (_agent ? glm::length(_agent->Velocity()) : 0.0f);
  const float maxAngle = step * hw::Time::deltaTime;
  if (maxAngle <= 0.0f) return;  // standing: the body stays as it is
  const glm::vec3 normal = glm::normalize(ground->normal);
  // The heading is laid onto the ground by taking away its part along the normal. Forward (0, 0,
  // 1) on a slope with normal (0, 0.8, -0.6) becomes (0, 0.48, 0.64), normalised (0, 0.6, 0.8):
  // nose up.
  glm::vec3 want = _transform->Forward();
  want -= normal * glm::dot(want, normal);
  if (glm::length(want) < 1e-4f) return;
  want = glm::normalize(want);
  const glm::vec3 fwd = _carTransform->Forward();
  // Rounding can take the dot product just past 1, where acos gives NaN.
  const float angle = std::acos(std::clamp(glm::dot(fwd, want), -1.0f, 1.0f));
  glm::vec3 newFwd = want;
  if (angle > maxAngle) {
    // ortho is the unit direction at right angles to fwd in the plane of the turn; cos and sin of
    // maxAngle then rotate fwd by exactly that much, and later frames do the rest.
    glm::vec3 ortho = want - fwd * glm::dot(fwd, want);
    if (glm::length(ortho) < 1e-5f) return;  // straight behind: no way to choose
    ortho = glm::normalize(ortho);
    newFwd = glm::normalize(fwd * std::cos(maxAngle) + ortho * std::sin(maxAngle));
  }
  // The rotation from that forward and the body's right, keeping its up on the up side.
  glm::vec3 up = glm::cross(newFwd, _carTransform->Right());
  if (glm::dot(up, _carTransform->Up()) < 0.0f) up = -up;
  if (glm::length(up) < 1e-5f) return;
  glm::vec3 e = hw::math::ToEuler(hw::math::LookRotation(newFwd, glm::normalize(up)));
  e.z = 0.0f;  // no roll
  _carTransform->SetRotation(hw::math::Euler(e));
}

bool CarAIController::StandsOnMesh() const {
  hw::NavMeshHit hit;
  // Over a hole the closest mesh point lies at its edge, to the side. Only the sideways offset
  // counts, as the origin may stand a little above the mesh: 0.2 straight down passes, 0.3 to the
  // side does not.
  if (!hw::NavMesh::SamplePosition(_transform->Position(), hit, 0.5f)) return false;
  const glm::vec3 d = hit.position - _transform->Position();
  return glm::length(glm::vec2(d.x, d.z)) < 0.05f;
}

void CarAIController::StartArrivalQuest() {
  if (completeArrived) return;
  hw::Log("Arrival Quest Started!!!");
  StartTask(ArrivalQuest(), "ArrivalQuest");
}

hw::Task CarAIController::ArrivalQuest() {
  phase_ = Phase::Driving;
  M_UIElementsController* hud = M_UIElementsController::Instance;
  if (hud) hud->EyesOpen("Eyes_Open");
  co_await hw::NextFrame();

  // Seated, frozen, the camera held: the player rides along.
  M_FPSController* player = M_FPSController::Instance;
  hw::Transform* pt = player ? player->transform : nullptr;
  if (pt && playerPos) {
    // Placed on the seat first and then parented to it, so the player travels with playerPos from
    // here on.
    pt->SetPositionAndRotation(playerPos->Position(), playerPos->Rotation());
    pt->SetParent(playerPos, true);
  }
  M_FPSController::disableControllers = true;
  M_FPSController::lockCameraMove = true;
  M_FPSController::blockCrouch = true;
  if (player && player->m_animator) player->m_animator->SetBool("Sitting", true);
  co_await hw::NextFrame();

  // Up for one frame and down again, so the bool works as a trigger; GetOutFromCar below is used
  // the same way.
  if (player && player->m_animator) player->m_animator->SetBool("Sitting", false);
  if (hud && hud->eyesPanel) hud->eyesPanel->Stop();
  ShowPopUp("WakeUp", 3.0f);
  for (int i = 0; i < 60; ++i) co_await hw::NextFrame();

  if (hud) hud->EyesOpen("Eyes_Open");
  Invoke("DelayedRun", 5.0f);

  // Near the house: brake from whatever speed the car has.
  while (!(_carTransform && aiCarPoints && aiCarPoints->stopPoint &&
           glm::distance(_carTransform->Position(), aiCarPoints->stopPoint->Position()) < stopDistance))
    co_await hw::NextFrame();
  phase_ = Phase::Braking;
  // Kept before braking eats it up; it is restored when the car leaves.
  startSpeed_ = _agent ? _agent->speed : 0.0f;
  if (_agent) {
    while (_agent->speed > 0.0f) {
      _agent->speed -= braking * hw::Time::deltaTime;
      co_await hw::NextFrame();
    }
    // The last step can overshoot below zero. From speed 8 with braking 4 the stop takes about 2
    // seconds.
    _agent->speed = 0.0f;
  }

  // Out through the passenger door.
  phase_ = Phase::GettingOut;
  // Open and shut rather than two toggles: a tap on the door from the seat must not turn them round.
  if (openedDoor && openedDoor->closed && !openedDoor->worked) openedDoor->OpenCloseDoor(false);
  if (player && player->m_animator) player->m_animator->SetBool("GetOutFromCar", true);
  co_await hw::NextFrame();
  if (player && player->m_animator) player->m_animator->SetBool("GetOutFromCar", false);
  if (pt) pt->SetParent(nullptr, true);
  if (pt && _exitPoint) {
    // MoveTowards does not pass the exit point, so the loop ends within 0.1 of it, provided
    // exitSpeed is above zero.
    while (glm::distance(pt->Position(), _exitPoint->Position()) > 0.1f) {
      pt->SetPosition(hw::math::MoveTowards(pt->Position(), _exitPoint->Position(), exitSpeed * hw::Time::deltaTime));
      co_await hw::NextFrame();
    }
  }
  co_await hw::Seconds(controlDelay);

  if (openedDoor) {
    // OpenCloseDoor turns the door's state round, so a door already shut, with worked false, is
    // left alone.
    if (!openedDoor->closed || openedDoor->worked) openedDoor->OpenCloseDoor(false);
    openedDoor->locked = true;
  }
  if (player) player->ResetRigidBody();
  M_FPSController::disableControllers = false;
  M_FPSController::blockCrouch = false;
  // The look controller takes over the player's present rotation before the camera is released;
  // otherwise the view could jump back to an older direction.
  if (player && pt) player->m_LookController.ResetTo(pt->Rotation());
  M_FPSController::lockCameraMove = false;
  // Handlers run with the controls already given back, but before the Arrival quest is finished.
  ArrivedCompleteEvent.Raise();
  if (StoryLineHelper* story = StoryLineHelper::Instance) {
    story->FinishQuest("Arrival");
    story->StartQuest("CarQuest", false);
    story->StartQuest("OpenYourHome", false);
  }
  ShowPopUp("HelpButtonHint", 4.0f);
  // Parked: the car is a hole in the mesh, not an agent, until the key is taken.
  phase_ = Phase::Parked;
  // Agent off before obstacle on, or the agent would stand in the hole its own car cuts.
  if (_agent) _agent->SetEnabled(false);
  if (meshObstacle) meshObstacle->SetEnabled(true);

  while (!completeArrived) co_await hw::NextFrame();
  phase_ = Phase::Leaving;
  if (meshObstacle) meshObstacle->SetEnabled(false);
  // The hole closes over a few frames; an agent put on the mesh before that would be put
  // beside the hole, and the car would jump sideways when it moves off.
  for (int i = 0; i < 120 && !StandsOnMesh(); ++i) co_await hw::NextFrame();
  // Switched on after 120 frames at the latest, even if the mesh has not closed. Its speed is
  // still 0 from braking, so the car stands until startSpeed_ is restored below.
  if (_agent) _agent->SetEnabled(true);
  if (player) player->ResetRigidBody();
  co_await hw::Seconds(3.0);

  if (trunk) {
    if (!trunk->closed) trunk->OpenCloseDoor(false);
    trunk->locked = true;
  }
  co_await hw::Seconds(1.5);

  if (_agent) _agent->speed = startSpeed_;
  // From here a scene that starts counts as continued, and OnStart there switches the car off.
  GlobalSettings::SetNewGame(false);
}

void CarAIController::DelayedRun() {
  ShowPopUp("Intro", 15.0f);
  // Half a second more than the 15 the Intro message is shown, so the tutorial follows it instead
  // of overlapping.
  StartTask(AfterStartTutoriaDelayedStart(15.5f), "AfterStartTutoriaDelayedStart");
}

hw::Task CarAIController::AfterStartTutoriaDelayedStart(float delay) {
  co_await hw::Seconds(delay);
  M_UIElementsController* hud = M_UIElementsController::Instance;
  if (!hud) co_return;
  // A copy: the list is the HUD's, and the walk through it takes half a minute.
  const std::vector<hw::GameObject*> objects = hud->afterStartTutorial;
  std::vector<LocalizationForTextEditor*> texts;
  for (hw::GameObject* g : objects) {
    if (!g) continue;
    g->SetActive(true);
    // In the language of the moment (it may have changed since the scene started).
    g->GetComponentsInChildren(texts, true);
    for (LocalizationForTextEditor* t : texts) t->ChangeLanguage();
    // Emptied before the wait, so no text pointers are held across it. Each object takes 6.2
    // seconds, so five take 31.
    texts.clear();
    co_await hw::Seconds(6.0);
    g->SetActive(false);
    co_await hw::Seconds(0.2);
  }
}
