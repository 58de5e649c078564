#pragma once
// A small walled yard for the neighbour's senses: physics and navigation, a floor, the
// player as the game scene builds them, the neighbour, his eyes (EnemyRaycaster) and the
// noise broadcast (NoiseController).
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/scene/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/navigation/LocomotionDriver.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/Curve.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/storage/Settings.h"
#include "engine/system/Random.h"
#include "engine/tasks/Time.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/devices/SleepTrigger.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/enemy/DangerousZoneController.h"
#include "game/enemy/EnemyRaycaster.h"
#include "game/enemy/NoiseController.h"
#include "game/enemy/NoiseMeterController.h"
#include "game/enemy/SafeZoneController.h"
#include "game/player/M_FPSController.h"
#include "support/NeighbourBody.h"
#include "support/PlayerBody.h"
#include "support/UserDir.h"

namespace hwtest {

constexpr float kFrame = 1.0f / 60.0f;

class PerceptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::Physics::ResetSettings();
    hw::Input::Reset();
    hw::Audio::Init(hw::AudioMode::Silent);
    hw::Time::fixedDeltaTime = kFrame;
    hw::Random::Seed(5);
    ResetStatics();
    world.CreateScene("Test");
    world.AddModule<hw::AnimationSystem>();  // the animators, after the late updates
    physics = world.AddModule<hw::PhysicsWorld>();
    nav = world.AddModule<hw::NavigationWorld>();
    nav->useCache = false;
    nav->settings.agentRadius = 0.3f;
    nav->settings.threads = 2;
  }
  void TearDown() override {
    ResetStatics();
    hw::Input::Reset();
    hw::Physics::ResetSettings();
  }

  // Class-level state outlives a test's world. The clock's day flag is kept across scenes
  // (whole-run state), so it is not among the Statics.
  static void ResetStatics() {
    hw::Registry::Get().ResetStatics();
    TimeNWeatherController::day = false;
  }

  hw::GameObject* BoxStandingAt(const std::string& name, glm::vec3 bottomCentre, glm::vec3 size) {
    hw::GameObject* g = hw::GameObject::Create(name);
    g->transform->SetPosition(bottomCentre + glm::vec3(0, size.y * 0.5f, 0));
    g->AddComponent<hw::BoxCollider>()->size = size;
    return g;
  }
  void Floor(float half = 30.0f) { BoxStandingAt("Floor", {0, -1, 0}, {half * 2, 1, half * 2}); }
  void Bake() {
    hw::Physics::SyncTransforms();
    ASSERT_TRUE(nav->BakeScene(*world.ActiveScene()).ok);
  }

  M_FPSController* Player(glm::vec3 at) {
    hw::GameObject* g = hw::test::PlayerBody(at);
    g->AddComponent<hw::Rigidbody>()->isKinematic = true;
    return g->AddComponent<M_FPSController>();
  }

  // The neighbour at `at`, facing +Z, hearing through a curve that passes its input on
  // unchanged (so a test sets the hearing strength through the noise level).
  AI_Enemy_Controller* Enemy(glm::vec3 at) {
    hw::GameObject* g = hw::test::NeighbourBody(at);
    g->tag = "Enemy";
    auto* e = g->AddComponent<AI_Enemy_Controller>();
    e->noiseByDistance = hw::Curve::Linear(0, 0, 1, 1);
    e->maxWaitTime = 3.0f;
    return e;
  }
  EnemyRaycaster* Eyes() { return hw::GameObject::Create("EnemyRaycaster")->AddComponent<EnemyRaycaster>(); }
  NoiseController* Noises() { return hw::GameObject::Create("NoiseController")->AddComponent<NoiseController>(); }
  DangerousZoneController* DangerZone(glm::vec3 bottomCentre, glm::vec3 size) {
    hw::GameObject* g = BoxStandingAt("DangerousZone", bottomCentre, size);
    g->GetComponent<hw::BoxCollider>()->isTrigger = true;
    return g->AddComponent<DangerousZoneController>();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kFrame);
  }
  void Seconds(float s) { Frames(int(s / kFrame + 0.5f)); }
  // Runs frames until the frame counter has passed n.
  void PastFrame(uint64_t n) {
    while (hw::Time::frameCount <= n) world.Step(kFrame);
  }

  hw::test::UserDir userDir{"hw-perception"};  // before the world: it outlives the world's objects
  hw::World world;
  hw::PhysicsWorld* physics = nullptr;
  hw::NavigationWorld* nav = nullptr;
};

}  // namespace hwtest
