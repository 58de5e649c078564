// The follow controller: a locomotion driver walked after a moving target through an agent.
#include "NavFixture.h"

#include <algorithm>

#include "engine/navigation/FollowController.h"
#include "engine/navigation/LocomotionDriver.h"
#include "engine/scene/Transform.h"

namespace hwtest {
namespace {

class FollowTest : public NavTest {
 protected:
  void SetUp() override {
    NavTest::SetUp();
    Floor();
    WallWithDoorway();  // z = 0, doorway x -0.7..0.7
    Bake();
    target = hw::GameObject::Create("Target")->transform;
  }
  hw::FollowController* Follower(glm::vec3 at, float stopping = 1.0f) {
    hw::GameObject* g = hw::GameObject::Create("Follower");
    g->transform->SetPosition(at);
    auto* a = g->AddComponent<hw::NavMeshAgent>();
    a->radius = 0.3f;
    a->speed = 1.0f;
    a->angularSpeed = 360.0f;
    a->stoppingDistance = stopping;
    a->updatePosition = false;
    a->updateRotation = false;
    g->AddComponent<hw::LocomotionDriver>();
    auto* f = g->AddComponent<hw::FollowController>();
    f->target = target;
    return f;
  }
  // Moves the target towards `to` at `speed` m/s, one frame at a time, checking the follower.
  void WalkTarget(hw::FollowController* f, glm::vec3 to, float speed, int maxFrames = 60 * 30) {
    for (int i = 0; i < maxFrames; ++i) {
      glm::vec3 p = target->Position();
      glm::vec3 d = to - p;
      float step = speed / 60.0f;
      target->SetPosition(glm::length(d) <= step ? to : p + glm::normalize(d) * step);
      world.Step(1.0f / 60.0f);
      CheckNotInWall(f);
      if (target->Position() == to) return;
    }
  }
  void CheckNotInWall(hw::FollowController* f) {
    glm::vec3 p = f->transform->Position();
    if (std::fabs(p.z) < 0.3f && std::fabs(p.x) > 0.7f) wallHits++;
  }
  hw::Transform* target = nullptr;
  int wallHits = 0;
};

TEST_F(FollowTest, FollowsAMovingTargetThroughADoorwayAndWaitsAtItsStoppingDistance) {
  target->SetPosition({-4, 0, -4});
  hw::FollowController* f = Follower({-6, 0, -6}, 1.2f);
  // The target walks round: to the doorway, through it, and off to the far side.
  WalkTarget(f, {0, 0, -2}, 1.2f);
  WalkTarget(f, {0, 0, 2}, 1.2f);
  WalkTarget(f, {5, 0, 6}, 1.2f);
  float nearest = 1e9f;
  for (int i = 0; i < 60 * 10; ++i) {
    world.Step(1.0f / 60.0f);
    CheckNotInWall(f);
    nearest = std::min(nearest, glm::distance(f->transform->Position(), target->Position()));
  }
  EXPECT_EQ(wallHits, 0);
  glm::vec3 p = f->transform->Position();
  EXPECT_GT(p.z, 0.5f) << "it came through the doorway";
  float d = glm::distance(p, target->Position());
  EXPECT_LE(d, 1.2f + 0.3f);
  EXPECT_GE(nearest, 0.8f) << "it keeps its distance instead of walking into the target";
  // Standing: no stride left, no movement.
  EXPECT_NEAR(f->Driver()->ForwardAmount(), 0.0f, 0.01f);
  EXPECT_NEAR(f->Driver()->LastSpeed(), 0.0f, 1e-4f);
}

TEST_F(FollowTest, PlansOnlyWhenTheTargetHasMovedFarEnough) {
  target->SetPosition({-4, 0, -4});
  hw::FollowController* f = Follower({-4, 0, -8});
  f->repathDistance = 0.3f;
  Frames(30);
  EXPECT_EQ(f->PlanCount(), 1);
  // Small steps that stay within the distance of the planned spot plan nothing new.
  for (int i = 0; i < 30; ++i) {
    target->SetPosition(glm::vec3(-4, 0, -4) + glm::vec3(0.2f * float(i % 2), 0, 0));
    world.Step(1.0f / 60.0f);
  }
  EXPECT_EQ(f->PlanCount(), 1);
  target->SetPosition({-3, 0, -4});
  world.Step(1.0f / 60.0f);
  EXPECT_EQ(f->PlanCount(), 2);
  // A new target is planned for at once, even at the same spot.
  hw::Transform* other = hw::GameObject::Create("Other")->transform;
  other->SetPosition({-3, 0, -4});
  f->target = other;
  world.Step(1.0f / 60.0f);
  EXPECT_EQ(f->PlanCount(), 3);
}

TEST_F(FollowTest, ATargetOffTheMeshIsAskedForAgainOnlyAfterTheRetryTime) {
  target->SetPosition({40, 0, 40});  // far off the floor
  hw::FollowController* f = Follower({-4, 0, -4});
  f->retrySeconds = 0.5f;
  glm::vec3 start = f->transform->Position();
  Frames(59);  // just under a second: the first try and one retry
  EXPECT_EQ(f->PlanCount(), 2);
  EXPECT_LT(glm::distance(f->transform->Position(), start), 0.01f) << "nowhere to go, so it stands";
  target->SetPosition({-4, 0, 4});
  Frames(60 * 12);
  EXPECT_LE(glm::distance(f->transform->Position(), target->Position()), 1.0f + 0.3f);
}

TEST_F(FollowTest, WithoutATargetOrWithItsAgentOffItStandsStill) {
  target->SetPosition({-4, 0, 4});
  hw::FollowController* f = Follower({-4, 0, -4});
  Frames(60);
  EXPECT_GT(f->Driver()->ForwardAmount(), 0.3f);
  f->target = nullptr;
  Frames(60);
  EXPECT_NEAR(f->Driver()->ForwardAmount(), 0.0f, 0.01f);
  glm::vec3 stood = f->transform->Position();
  Frames(30);
  EXPECT_LT(glm::distance(f->transform->Position(), stood), 1e-4f);
  // Its agent off: the controller leaves the driver alone, whatever the target.
  f->target = target;
  f->Agent()->SetEnabled(false);
  int plans = f->PlanCount();
  Frames(60);
  EXPECT_EQ(f->PlanCount(), plans);
  EXPECT_LT(glm::distance(f->transform->Position(), stood), 1e-4f);
  // On again: it plans at once and walks on.
  f->Agent()->SetEnabled(true);
  Frames(60 * 8);
  EXPECT_GT(f->PlanCount(), plans);
  EXPECT_LE(glm::distance(f->transform->Position(), target->Position()), 1.0f + 0.3f);
}

}  // namespace
}  // namespace hwtest
