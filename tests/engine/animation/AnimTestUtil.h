#pragma once
// A small world for animation tests: one scene, frames of 1/60 s, figures built in code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/AnimationTable.h"
#include "engine/animation/Animator.h"
#include "engine/animation/Figures.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"

namespace animtest {

// The test-local animation table and looks (tests/data), taken once by every animation test.
inline const bool kTablesInstalled = [] {
  std::string error;
  auto table = hw::AnimationTable::Load(HW_TEST_DATA_DIR "/animation/postures.anim", error);
  if (!table) std::fprintf(stderr, "animation tests: %s\n", error.c_str());
  hw::AnimationTable::Install(table);
  hw::Figures::SetLooksFolder(HW_TEST_DATA_DIR "/figures");
  return true;
}();

constexpr double kFrame = 1.0 / 60.0;

class AnimWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::Time::Reset();
    world.CreateScene("Test");
    world.AddModule<hw::AnimationSystem>();
  }
  void TearDown() override { hw::Time::Reset(); }

 public:
  void Frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) world.Step(dt);
  }
  void Seconds(double s) { Frames(int(s / kFrame + 0.5)); }

  // A figure under a root object that carries the animator, as a character would.
  hw::Animator* Character(const hw::HumanoidLook& look, std::string name = "Character") {
    hw::GameObject* g = hw::GameObject::Create(std::move(name));
    hw::Figures::BuildHumanoid(g->transform, look);
    return g->AddComponent<hw::Animator>();
  }
  hw::Animator* Dog(const hw::QuadrupedLook& look = hw::QuadrupedLook::Preset("GuardDog")) {
    hw::GameObject* g = hw::GameObject::Create("Dog");
    hw::Figures::BuildQuadruped(g->transform, look);
    auto* a = g->AddComponent<hw::Animator>();
    a->rig = hw::RigKind::Quadruped;
    return a;
  }

  hw::World world;
};

inline glm::vec3 Pos(const hw::Animator* a, hw::HumanBone b) { return a->Bone(b)->Position(); }
inline glm::vec3 Pos(const hw::Animator* a, hw::QuadBone b) { return a->Bone(b)->Position(); }

}  // namespace animtest
