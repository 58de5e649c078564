// The locomotion driver: it turns towards the move, walks at the speed its own cycle steps
// (so the feet stay planted), and drives the animator's "Forward" and "Turn".
#include "EnemyFixture.h"

#include <cmath>

namespace hwtest {
namespace {

TEST(CycleSpeed, GrowsWithForwardAndIsZeroStanding) {
  EXPECT_EQ(hw::LocomotionDriver::CycleGroundSpeed(0.0f), 0.0f);
  const float walk = hw::LocomotionDriver::CycleGroundSpeed(0.5f);
  const float run = hw::LocomotionDriver::CycleGroundSpeed(1.0f);
  EXPECT_GT(walk, 0.4f);
  EXPECT_LT(walk, 1.0f);
  EXPECT_GT(run, 2.0f * walk);
  EXPECT_NEAR(hw::LocomotionDriver::CycleGroundSpeed(0.5f, 2.0f), 2.0f * walk, 1e-5f) << "a bigger figure strides further";
}

TEST_F(EnemyTest, DriverTurnsToTheMoveAndWalksAtTheCycleSpeed) {
  hw::GameObject* g = hw::GameObject::Create("Walker");
  auto* anim = g->AddComponent<hw::Animator>();
  auto* d = g->AddComponent<hw::LocomotionDriver>();
  d->snapToNavMesh = false;
  Frames(1);
  // The move lies to the right: he turns on the spot first, stepping nowhere.
  for (int i = 0; i < 2; ++i) {
    world.Step(kFrame);
    d->Move({1, 0, 0});
  }
  EXPECT_GT(anim->GetFloat("Turn"), 0.0f);
  EXPECT_LT(glm::length(g->transform->Position()), 0.01f);
  for (int i = 0; i < 120; ++i) {
    world.Step(kFrame);
    d->Move({0.5f, 0, 0});
  }
  const glm::vec3 f = g->transform->Forward();
  EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), 90.0f, 2.0f);
  EXPECT_NEAR(anim->GetFloat("Forward"), 0.5f, 0.02f);
  // Root motion: what the driver moves matches what the cycle steps.
  EXPECT_NEAR(d->LastSpeed(), hw::LocomotionDriver::CycleGroundSpeed(d->ForwardAmount()), 1e-3f);
  EXPECT_GT(g->transform->Position().x, 0.5f);
  // Standing again brings Forward back down.
  for (int i = 0; i < 60; ++i) {
    world.Step(kFrame);
    d->Move({0, 0, 0});
  }
  EXPECT_LT(anim->GetFloat("Forward"), 0.01f);
}

}  // namespace
}  // namespace hwtest
