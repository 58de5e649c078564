// The neighbour's senses, per frame: the sight test (distance, cone, one ray, one path query
// when the player is seen) and the hearing of noises arriving five times a second (two path
// completeness queries and a path length each), in a yard with walls.
#include <benchmark/benchmark.h>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/audio/Audio.h"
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
#include "engine/tasks/Time.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/enemy/EnemyRaycaster.h"
#include "game/enemy/NoiseController.h"
#include "game/player/M_FPSController.h"

namespace {

void Box(glm::vec3 bottomCentre, glm::vec3 size) {
  hw::GameObject* g = hw::GameObject::Create("Block");
  g->transform->SetPosition(bottomCentre + glm::vec3(0, size.y * 0.5f, 0));
  g->AddComponent<hw::BoxCollider>()->size = size;
}

// A 60 m yard with a few walls, the player 12 m in front of the neighbour.
struct Yard {
  hw::World world;
  AI_Enemy_Controller* enemy = nullptr;
  EnemyRaycaster* eyes = nullptr;
  NoiseController* noises = nullptr;
  M_FPSController* player = nullptr;

  Yard() {
    hw::Audio::Init(hw::AudioMode::Silent);
    hw::Input::Reset();
    world.CreateScene("Bench");
    world.AddModule<hw::AnimationSystem>();  // the animators, after the late updates
    world.AddModule<hw::PhysicsWorld>();
    auto* nav = world.AddModule<hw::NavigationWorld>();
    nav->useCache = false;
    nav->settings.agentRadius = 0.3f;
    Box({0, -1, 0}, {60, 1, 60});
    for (int i = 0; i < 6; ++i) Box({-20.0f + 8.0f * float(i), 0, 18}, {4, 3, 0.3f});
    Box({6, 0, -6}, {0.3f, 3, 8});
    hw::Physics::SyncTransforms();
    nav->BakeScene(*world.ActiveScene());

    hw::GameObject* p = hw::GameObject::Create("Player");
    p->layer = 8;
    p->transform->SetPosition({0, 0.05f, 12});
    auto* mover = p->AddComponent<hw::CharacterMover>();
    mover->height = 1.8f;
    mover->radius = 0.35f;
    mover->center = {0, 0.9f, 0};
    p->AddComponent<hw::Rigidbody>()->isKinematic = true;
    p->AddComponent<hw::Animator>();
    hw::GameObject* cam = hw::GameObject::Create("Camera", p->transform);
    cam->transform->SetLocalPosition({0, 1.7f, 0});
    cam->AddComponent<hw::Camera>();
    player = p->AddComponent<M_FPSController>();

    hw::GameObject* e = hw::GameObject::Create("Neighbour");
    e->AddComponent<hw::Animator>();
    auto* agent = e->AddComponent<hw::NavMeshAgent>();
    agent->updatePosition = false;
    agent->updateRotation = false;
    agent->height = 1.8f;
    e->AddComponent<hw::LocomotionDriver>();
    enemy = e->AddComponent<AI_Enemy_Controller>();
    enemy->noiseByDistance = hw::Curve::Linear(0, 0, 1, 1);
    eyes = hw::GameObject::Create("EnemyRaycaster")->AddComponent<EnemyRaycaster>();
    noises = hw::GameObject::Create("NoiseController")->AddComponent<NoiseController>();
    for (int i = 0; i < 40; ++i) world.Step(1.0 / 60.0);
    TimeNWeatherController::day = false;
    // He stands waiting: a quiet noise is weighed in full but moves nobody.
    // Being seen starts no chase here, so every frame pays for the full hearing too.
    enemy->playerDetectDisable = true;
    enemy->StopAllTasks();
    enemy->state = EnemyState::Wait;
  }
};

void BM_Sight(benchmark::State& state) {
  Yard y;
  bool seen = false;
  for (auto _ : state) seen = y.eyes->Sight();
  state.counters["seen"] = seen ? 1 : 0;
}
BENCHMARK(BM_Sight)->Unit(benchmark::kMicrosecond);

void BM_Sight_BehindWall(benchmark::State& state) {
  Yard y;
  y.player->transform->SetPosition({4, 0.05f, 22});
  hw::Physics::SyncTransforms();
  bool seen = true;
  for (auto _ : state) seen = y.eyes->Sight();
  state.counters["seen"] = seen ? 1 : 0;
}
BENCHMARK(BM_Sight_BehindWall)->Unit(benchmark::kMicrosecond);

void BM_NoiseBroadcast(benchmark::State& state) {
  Yard y;
  // Round a wall, reachable, quiet enough to change nothing.
  const NoiseInfo noise({10, 0, -6}, 0.05f);
  for (auto _ : state) y.noises->NoiseInfo(noise);
  state.counters["state"] = double(int(y.enemy->state));
}
BENCHMARK(BM_NoiseBroadcast)->Unit(benchmark::kMicrosecond);

// One frame of perception at 60 frames a second: the sight test every frame, a noise on every
// 12th (five a second).
void BM_PerceptionFrame(benchmark::State& state) {
  Yard y;
  const NoiseInfo noise({10, 0, -6}, 0.05f);
  int frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(y.eyes->Sight());
    if (++frame % 12 == 0) y.noises->NoiseInfo(noise);
  }
  state.counters["state"] = double(int(y.enemy->state));
}
BENCHMARK(BM_PerceptionFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
