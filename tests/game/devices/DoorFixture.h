#pragma once
// A small world for doors: a door object with a leaf tagged "Door" (a navigation obstacle and
// a "CameraPlace" on it), and, when a test asks for them, the HUD's pop-up line and key-hole
// bar, a pop-up table, the noise meter, the sound service and the code panel. The player and
// the neighbour are stand-ins: their scripts sit on objects that never start, so only their
// places and their colliders count.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/scene/Registry.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/storage/Settings.h"
#include "engine/system/Random.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/atmosphere/AudioController.h"
#include "game/devices/CodeLockUI.h"
#include "game/devices/DoorController.h"
#include "game/devices/DoorTriggerController.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/enemy/NoiseMeterController.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/M_Inventory.h"
#include "game/player/M_FPSController.h"
#include "game/player/M_UIElementsController.h"
#include "game/player/PlayerRaycaster.h"
#include "game/story/GlobalSettings.h"
#include "game/text/PopUp.h"
#include "game/text/PopUpMassages.h"
#include "support/UserDir.h"

namespace hwtest {

constexpr float kFrame = 1.0f / 60.0f;

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::Audio::Init(hw::AudioMode::Silent);
    hw::Random::Seed(5);
    hw::Time::fixedDeltaTime = kFrame;
    hw::Registry::Get().ResetStatics();
    GlobalSettings::SetNewGame(true);
    world.CreateScene("Test");
  }
  void TearDown() override {
    hw::Registry::Get().ResetStatics();
    DoorController::OpenDoorEvent.UnsubscribeAll(this);
    DoorTriggerController::enterInDoorTrigger.UnsubscribeAll(this);
    DoorTriggerController::exitFromDoorTrigger.UnsubscribeAll(this);
  }

  // The HUD's pop-up line and key-hole bar, a pop-up table with the doors' messages (each
  // text is its own name), the noise meter, the sound service and the code panel.
  void Services() {
    hw::GameObject* canvas = hw::GameObject::Create("Canvas");
    line = hw::GameObject::Create("PopUpText", canvas->transform)->AddComponent<hw::Text>();
    hw::GameObject* keyHole = hw::GameObject::Create("KeyHole", canvas->transform);
    keyHole->AddComponent<hw::Image>();
    bar = hw::GameObject::Create("Progress", keyHole->transform)->AddComponent<hw::Image>();
    codePanel = hw::GameObject::Create("CodeLockPanel", canvas->transform)->AddComponent<CodeLockUI>();
    hud = hw::GameObject::Create("HUD")->AddComponent<M_UIElementsController>();
    popUps = hw::GameObject::Create("PopUps")->AddComponent<PopUpMassages>();
    popUps->popUps.clear();
    for (const char* n : {"Locked", "NeedKey", "WrongKey", "CloseTheDoorFirst"}) {
      PopUp p(n);
      for (DisplayedText& t : p.displayedTexts) t.text = n;
      p.displayedText = n;
      popUps->popUps.push_back(std::move(p));
    }
    noise = hw::GameObject::Create("NoiseMeter")->AddComponent<NoiseMeterController>();
    audio = hw::GameObject::Create("Audio")->AddComponent<AudioController>();
    Step();  // the HUD hides its panels before the first frame
  }

  // A stand-in whose script never runs: an inactive object holding it, with a child collider
  // as the real ones carry theirs below them. Tests hand the collider to the trigger hooks.
  template <class T> T* StandIn(const char* name, glm::vec3 at, hw::Collider** body) {
    hw::GameObject* g = hw::GameObject::Create(name);
    g->transform->SetPosition(at);
    g->SetActive(false);
    T* script = g->AddComponent<T>();
    hw::GameObject* child = hw::GameObject::Create("Body", g->transform);
    auto* c = child->AddComponent<hw::CapsuleCollider>();
    if (body) *body = c;
    standIns.push_back(g);
    return script;
  }
  AI_Enemy_Controller* Enemy(glm::vec3 at) {
    AI_Enemy_Controller::Instance = StandIn<AI_Enemy_Controller>("Neighbour", at, &enemyBody);
    return AI_Enemy_Controller::Instance;
  }
  M_FPSController* Player(glm::vec3 at = {0, 0, -2}) {
    M_FPSController::Instance = StandIn<M_FPSController>("Player", at, &playerBody);
    return M_FPSController::Instance;
  }

  // "House/<name>" with a leaf "Leaf" tagged "Door" (obstacle, "CameraPlace"); the script's
  // fields are set before it wakes, as a scene file binds them.
  DoorController* Door(const std::function<void(DoorController&)>& configure = {}, const char* name = "FrontDoor",
                       bool withObstacle = true) {
    hw::GameObject* house = hw::GameObject::Find("House");
    if (!house) house = hw::GameObject::Create("House");
    hw::GameObject* g = hw::GameObject::Create(name, house->transform);
    g->SetActive(false);
    hw::GameObject* leaf = hw::GameObject::Create("Leaf", g->transform);
    leaf->tag = "Door";
    leaf->transform->SetLocalPosition({0.5f, 0, 0});
    if (withObstacle) leaf->AddComponent<hw::NavMeshObstacle>();
    hw::GameObject::Create("CameraPlace", leaf->transform);
    auto* d = g->AddComponent<DoorController>();
    d->openSpeed = 90.0f;
    if (configure) configure(*d);
    leaf->transform->SetLocalEulerAngles({0, d->startAngle, 0});
    g->SetActive(true);
    return d;
  }

  // Scene restart: the scene goes, the store stays.
  void Restart(bool newGame) {
    standIns.clear();
    hw::Registry::Get().ResetStatics();
    world.UnloadScene(*world.ActiveScene());
    world.CreateScene("Test");
    GlobalSettings::SetNewGame(newGame);
    line = nullptr;
    bar = nullptr;
    hud = nullptr;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      world.Step(kFrame);
      if (line && line->gameObject->ActiveSelf() && !line->text.empty() &&
          (shown.empty() || shown.back().name != line->text))
        shown.push_back({line->text, hw::Time::time});
    }
  }
  void Seconds(float s) { Step(int(s / kFrame + 0.5f)); }
  static float Yaw(const DoorController* d) {
    float y = d->doorTransform->LocalEulerAngles().y;
    return y >= 180.0f ? y - 360.0f : y;
  }
  static bool ObstacleOn(const DoorController* d) { return d->Obstacle() && d->Obstacle()->Enabled(); }
  std::vector<std::string> ShownNames() const {
    std::vector<std::string> out;
    for (auto& s : shown) out.push_back(s.name);
    return out;
  }
  void CountOpenEvents() {
    DoorController::OpenDoorEvent.Subscribe(hw::EventKey{this, {}}, [this](DoorController* d) { opened.push_back(d); });
  }
  static hw::AudioClipRef Clip(const char* name) {
    return std::make_shared<hw::AudioClip>(name, std::vector<int16_t>(2205, 0), 1, 22050);
  }

  struct Shown {
    std::string name;
    double at;
  };

  hw::test::UserDir userDir{"hw-doors"};  // before the world: it outlives the world's objects
  hw::World world;
  hw::Text* line = nullptr;
  hw::Image* bar = nullptr;
  CodeLockUI* codePanel = nullptr;
  M_UIElementsController* hud = nullptr;
  PopUpMassages* popUps = nullptr;
  NoiseMeterController* noise = nullptr;
  AudioController* audio = nullptr;
  hw::Collider* enemyBody = nullptr;
  hw::Collider* playerBody = nullptr;
  std::vector<hw::GameObject*> standIns;
  std::vector<Shown> shown;
  std::vector<DoorController*> opened;
};

}  // namespace hwtest
