#pragma once
// The neighbour in a yard with what his chase and his door passage read: a player, his eyes
// and a door with its trigger. The player, the eyes and the trigger are stand-ins whose
// scripts never run (their objects are inactive), so a test decides by hand where the player
// is, whether he sees them and which doorway he stands in.
#include <memory>
#include <vector>

#include "EnemyFixture.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/devices/DoorController.h"
#include "game/devices/DoorTriggerController.h"
#include "game/enemy/DangerousZoneController.h"
#include "game/enemy/EnemyRaycaster.h"
#include "game/enemy/SafeZoneController.h"
#include "game/player/HidePlace.h"
#include "game/player/M_FPSController.h"

namespace hwtest {

class ChaseTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    hw::Audio::Init(hw::AudioMode::Silent);
    ClearChaseStatics();
  }
  void TearDown() override {
    AI_Enemy_Controller::catchUPEvent.UnsubscribeAll(this);
    AI_Enemy_Controller::catchUPFinishEvent.UnsubscribeAll(this);
    AI_Enemy_Controller::startPursuit.UnsubscribeAll(this);
    AI_Enemy_Controller::stopPursuit.UnsubscribeAll(this);
    ClearChaseStatics();
    EnemyTest::TearDown();
  }
  // Class-level state outlives a test's world.
  static void ClearChaseStatics() {
    SafeZoneController::onSafeZone = false;
    TimeNWeatherController::day = false;
    DangerousZoneController::boxCollider = nullptr;
    DoorTriggerController::currentDoorController = nullptr;
    DoorTriggerController::currentDoorTriggerCOntroller = nullptr;
    AI_Enemy_Controller::currentHidePlace = nullptr;
    M_FPSController::Instance = nullptr;
    EnemyRaycaster::Instance = nullptr;
  }

  // A 30 m square yard, patrol points far off in two corners (the first is the respawn
  // point), the neighbour at `at` facing +Z with a voice, the player and his eyes.
  void Yard(glm::vec3 enemyAt = {0, 0, 0}, glm::vec3 playerAt = {0, 0, 8}, bool withDriver = true) {
    Floor();
    Bake();
    points = Points({{-12, 0, -12}, {12, 0, -12}});
    enemy = Neighbour(enemyAt, withDriver);
    PlayerStandIn(playerAt);
    EyesStandIn();
    Frames(1);  // before the first frame: his path calculator
  }
  AI_Enemy_Controller* Neighbour(glm::vec3 at, bool withDriver) {
    hw::GameObject* g = hw::test::NeighbourBody(at, true, withDriver);
    g->AddComponent<hw::AudioSource>();
    auto* e = g->AddComponent<AI_Enemy_Controller>();
    // Long waits: a test decides when he walks.
    e->maxWaitTime = 100.0f;
    // Long clips: every footstep stays in the source's one-shot list, so they can be counted.
    e->stepClips = {Clip("Step0"), Clip("Step1")};
    return e;
  }
  void PlayerStandIn(glm::vec3 at) {
    hw::GameObject* g = hw::GameObject::Create("Player");
    g->transform->SetPosition(at);
    g->SetActive(false);
    player = g->AddComponent<M_FPSController>();
    player->playerTransform = g->transform;
    player->lastPointOnNavMesh = at;
    M_FPSController::Instance = player;
  }
  void EyesStandIn() {
    hw::GameObject* g = hw::GameObject::Create("EnemyRaycaster");
    g->SetActive(false);
    eyes = g->AddComponent<EnemyRaycaster>();
    EnemyRaycaster::Instance = eyes;
  }
  static hw::AudioClipRef Clip(const char* name) {
    return std::make_shared<hw::AudioClip>(name, std::vector<int16_t>(22050 * 30, 0), 1, 22050);
  }

  // Where the player is; `seen` also makes that the last sight position, as the eyes would.
  void PlacePlayer(glm::vec3 at) {
    player->transform->SetPosition(at);
    player->lastPointOnNavMesh = at;
  }
  void See(bool seen) {
    eyes->objectOnTarget = seen ? player->gameObject : nullptr;
    if (seen) eyes->lastSightPosition = player->transform->Position();
  }
  glm::vec3 EnemyAt() const { return enemy->transform->Position(); }

  // The chase begins: seen at the player's place, then one end of frame.
  void StartChase() {
    See(true);
    enemy->PlayerDetected();
    Frames(1);
  }

  // A door as the town's are: an object with a leaf tagged "Door", swinging fast; no
  // obstacle, so the yard's mesh stays as baked. Its fields are set before it wakes.
  DoorController* Door(bool locked, bool closedForEnemy, glm::vec3 at = {0, 0, 3}) {
    hw::GameObject* g = hw::GameObject::Create("Door");
    g->transform->SetPosition(at);
    g->SetActive(false);
    hw::GameObject* leaf = hw::GameObject::Create("Leaf", g->transform);
    leaf->tag = "Door";
    leaf->transform->SetLocalPosition({0.5f, 0, 0});
    auto* d = g->AddComponent<DoorController>();
    d->openSpeed = 180.0f;
    d->locked = locked;
    d->closedForEnemy = closedForEnemy;
    g->SetActive(true);
    hw::GameObject* t = hw::GameObject::Create("DoorTrigger");
    t->SetActive(false);
    trigger = t->AddComponent<DoorTriggerController>();
    return d;
  }
  // He steps into the door's trigger (the player too, when `playerHere`), as the trigger
  // reports it.
  void EnterDoor(DoorController* d, bool playerHere) {
    trigger->playerInThisTrigger = playerHere;
    DoorTriggerController::currentDoorController = d;
    DoorTriggerController::currentDoorTriggerCOntroller = trigger;
    DoorTriggerController::enterInDoorTrigger.Raise();
  }
  void LeaveDoor() {
    DoorTriggerController::currentDoorController = nullptr;
    DoorTriggerController::currentDoorTriggerCOntroller = nullptr;
    DoorTriggerController::exitFromDoorTrigger.Raise();
  }

  // A hiding place with its spot in front (where he stands to open it) and its door.
  HidePlace* HidingPlace(glm::vec3 front, DoorController* door) {
    hw::GameObject* g = hw::GameObject::Create("Wardrobe");
    g->SetActive(false);
    auto* h = g->AddComponent<HidePlace>();
    hw::GameObject* u = hw::GameObject::Create("UnhidePlace", g->transform);
    u->transform->SetPosition(front);
    h->unhidePlace = u->transform;
    if (door) h->doorControllers.push_back(door);
    return h;
  }
  // The player slips into the hiding place (while he sees them or not).
  void Hide(HidePlace* place) {
    player->hiden = true;
    AI_Enemy_Controller::currentHidePlace = place;
  }

  size_t Footsteps() const { return enemy->audioSource ? enemy->audioSource->OneShotCount() : 0; }

  NeighborPoints* points = nullptr;
  AI_Enemy_Controller* enemy = nullptr;
  M_FPSController* player = nullptr;
  EnemyRaycaster* eyes = nullptr;
  DoorTriggerController* trigger = nullptr;
};

}  // namespace hwtest
