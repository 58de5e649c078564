/*
 * Runs each test in a fresh world that moves on only when the test steps it. SetUp seeds the
 * random numbers, clears the statics and adds the animation and navigation modules. A test then
 * collects boxes in the one shared geometry, bakes that into the navmesh, places its characters
 * and patrol points, and lets time pass with Frames or Seconds. Ground has to be in the geometry
 * before Bake, since Bake hands over what has been collected by then.
 */
#pragma once
// A small world for the neighbour: navigation, a floor, and the neighbour as the game scene
// builds him (agent that only plans, locomotion driver, animator).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/scene/Registry.h"
#include "engine/navigation/LocomotionDriver.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Settings.h"
#include "engine/system/Random.h"
#include "engine/tasks/Time.h"
#include "game/devices/SleepTrigger.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/enemy/CalcNavMeshPathLength.h"
#include "game/enemy/NavPoint.h"
#include "game/enemy/NeighborPoints.h"
#include "support/NeighbourBody.h"
#include "support/UserDir.h"

namespace hwtest {

constexpr float kFrame = 1.0f / 60.0f;

class EnemyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::Random::Seed(11);
    hw::Registry::Get().ResetStatics();
    world.CreateScene("Test");
    world.AddModule<hw::AnimationSystem>();  // the animators, after the late updates
    nav = world.AddModule<hw::NavigationWorld>();
    nav->useCache = false;
    nav->settings.agentRadius = 0.3f;
    nav->settings.threads = 2;
  }
  void TearDown() override {
    hw::Registry::Get().ResetStatics();
  }
  // The box is 1 m thick and centred half a metre down, so its top lies at y = 0; the default
  // covers 30 by 30 m.
  void Floor(float half = 15.0f) {
    geometry.AddBox({0, -0.5f, 0}, {half * 2, 1, half * 2});
  }
  // A failed assertion ends just this helper, not the test that called it.
  void Bake() { ASSERT_TRUE(nav->Bake(geometry).ok); }
  AI_Enemy_Controller* Enemy(glm::vec3 at = {0, 0, 0}, bool withAgent = true) {
    return hw::test::NeighbourBody(at, withAgent)->AddComponent<AI_Enemy_Controller>();
  }
  // Patrol points under one object, named by number.
  NeighborPoints* Points(const std::vector<glm::vec3>& normal, const std::vector<glm::vec3>& basement = {}) {
    hw::GameObject::Create("Player_Target");
    hw::GameObject* root = hw::GameObject::Create("NeighborPoints");
    // One count runs through both lists: three normal and two basement points are named 0 to 2 and
    // 3 to 4.
    int n = 0;
    for (const glm::vec3& p : normal) {
      hw::GameObject* g = hw::GameObject::Create(std::to_string(n++), root->transform);
      g->transform->SetPosition(p);
      g->AddComponent<NavPoint>();
    }
    if (!basement.empty()) {
      hw::GameObject* b = hw::GameObject::Create("BasementPoints", root->transform);
      for (const glm::vec3& p : basement) {
        hw::GameObject* g = hw::GameObject::Create(std::to_string(n++), b->transform);
        g->transform->SetPosition(p);
        g->AddComponent<NavPoint>();
      }
    }
    return root->AddComponent<NeighborPoints>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kFrame);
  }
  // Rounds to whole frames: 0.2 s gives 12. Without the half added, a quotient just under 12 would
  // be cut to 11.
  void Seconds(float s) { Frames(int(s / kFrame + 0.5f)); }

  hw::test::UserDir userDir{"hw-enemy"};  // before the world: it outlives the world's objects
  hw::World world;
  hw::NavigationWorld* nav = nullptr;
  hw::NavMeshGeometry geometry;
};

}  // namespace hwtest
