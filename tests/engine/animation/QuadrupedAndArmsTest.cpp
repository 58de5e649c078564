// The guard animal's gaits and postures, and the player's first-person arms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AnimTestUtil.h"

namespace {

using animtest::AnimWorld;
using animtest::Pos;
using Q = hw::QuadBone;
using H = hw::HumanBone;

// Correlation of two series: +1 in step, -1 in opposition.
float Correlation(const std::vector<float>& x, const std::vector<float>& y) {
  // Means first, then covariance divided by the root of the two variances' product. The second
  // series is indexed by the first one's length, so both must be equally long.
  double mx = 0, my = 0;
  for (size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
  mx /= double(x.size());
  my /= double(y.size());
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  // The small term keeps a motionless series from dividing zero by zero: the result is then 0,
  // neither in step nor in opposition.
  return float(sxy / std::sqrt(sxx * syy + 1e-12));
}

class GuardAnimal : public AnimWorld {
 protected:
  // One frame poses the animal before the standing heights are read. The posture tests measure
  // against these, so no parameter may be set earlier.
  void SetUp() override {
    AnimWorld::SetUp();
    dog = Dog();
    Frames(1);
    standingHead = Pos(dog, Q::Head);
    standingHind = Pos(dog, Q::HindLeftUpperLeg);
  }
  // Each paw's position along the body over two seconds of the gait.
  std::vector<std::vector<float>> Paws(float speedF) {
    dog->SetFloat("Speed_f", speedF);
    // A second passes before recording, so the change from the previous gait is not part of the
    // series.
    Seconds(1.0);
    std::vector<std::vector<float>> z(4);
    const Q paws[4] = {Q::FrontLeftPaw, Q::FrontRightPaw, Q::HindLeftPaw, Q::HindRightPaw};
    for (int f = 0; f < 120; ++f) {
      Frames(1);
      // Taking the body's z away leaves only the swing of the leg, so the series do not depend on
      // where the animal stands. Index order is front left, front right, hind left, hind right.
      for (int i = 0; i < 4; ++i) z[size_t(i)].push_back(Pos(dog, paws[i]).z - Pos(dog, Q::Body).z);
    }
    return z;
  }
  hw::Animator* dog = nullptr;
  glm::vec3 standingHead{}, standingHind{};
};

TEST_F(GuardAnimal, BindsItsOwnRig) { EXPECT_EQ(dog->BoundBoneCount(), 17); }

TEST_F(GuardAnimal, WalksInDiagonalPairs) {
  auto z = Paws(0.5f);  // about the walking value the guard sets
  EXPECT_GT(Correlation(z[0], z[3]), 0.8f);   // front left with hind right
  EXPECT_LT(Correlation(z[0], z[1]), -0.5f);  // front left against front right
}

TEST_F(GuardAnimal, RunsWithTheFrontLegsTogetherAndFurther) {
  auto walk = Paws(0.5f);
  // The same animal goes straight from walk to run; the settling second inside Paws separates the
  // two recordings.
  auto run = Paws(4.0f);
  // The front legs swing together here, where the walk test wants them below -0.5.
  EXPECT_GT(Correlation(run[0], run[1]), 0.5f);
  auto range = [](const std::vector<float>& v) {
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *hi - *lo;
  };
  EXPECT_GT(range(run[0]), range(walk[0]) * 1.3f);
}

TEST_F(GuardAnimal, StandsStillWithoutSpeed) {
  auto z = Paws(0.0f);
  for (auto& paw : z) EXPECT_LT(*std::max_element(paw.begin(), paw.end()) - *std::min_element(paw.begin(), paw.end()), 0.005f);
}

TEST_F(GuardAnimal, SitsEatsAndBarksWhileTheirBoolsAreSet) {
  dog->SetBool("Sit_b", true);
  // The posture needs time to blend in, so the pose is read only after 1.5 seconds. Each later
  // step clears one bool as it sets the next, which also tests going from one posture directly to
  // another.
  Seconds(1.5);
  EXPECT_EQ(dog->PostureName(), "Sitting");
  EXPECT_LT(Pos(dog, Q::HindLeftUpperLeg).y, standingHind.y - 0.15f);  // haunches down
  EXPECT_GT(dog->Bone(Q::Body)->Forward().y, 0.3f);                    // chest up
  dog->SetBool("Sit_b", false);
  dog->SetBool("Eat_b", true);
  Seconds(1.5);
  EXPECT_EQ(dog->PostureName(), "Eating");
  EXPECT_LT(dog->transform->FindDeep("Snout")->Position().y, 0.3f);  // muzzle in the bowl
  EXPECT_LT(Pos(dog, Q::Head).y, standingHead.y - 0.25f);
  dog->SetBool("Eat_b", false);
  dog->SetBool("Bark_b", true);
  Seconds(1.0);
  EXPECT_EQ(dog->PostureName(), "Barking");
  EXPECT_GT(dog->Bone(Q::Head)->Forward().y, 0.15f);  // head up
  // The start values lie outside any possible angle, so the first sample replaces both.
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    // The angle from the identity rotation measures how far the jaw is turned whatever its axis.
    // Only the spread is tested, so a constant offset in the jaw's rest pose does not matter.
    float jaw = hw::math::AngleBetween(dog->Bone(Q::Jaw)->LocalRotation(), glm::quat(1, 0, 0, 0));
    lo = std::min(lo, jaw);
    hi = std::max(hi, jaw);
  }
  EXPECT_GT(hi - lo, 15.0f);  // the jaw snaps
  dog->SetBool("Bark_b", false);
  // With all three bools clear the animal must find its way back to standing, with the head within
  // 0.03 of where SetUp saw it.
  Seconds(1.0);
  EXPECT_EQ(dog->PostureName(), "Standing");
  EXPECT_NEAR(Pos(dog, Q::Head).y, standingHead.y, 0.03f);
}

// ---- first-person arms -----------------------------------------------------------------------

class Arms : public AnimWorld {
 protected:
  // The arms hang below the camera while the Animator sits on the player above it. They are built
  // before the Animator is added, and one frame runs before the hand's rest place is recorded.
  void SetUp() override {
    AnimWorld::SetUp();
    player = hw::GameObject::Create("Player");
    camera = hw::GameObject::Create("Camera", player->transform)->transform;
    camera->SetLocalPosition({0, 1.6f, 0});
    hw::Figures::BuildArms(camera, hw::HumanoidLook::Preset("Player"));
    a = player->AddComponent<hw::Animator>();
    Frames(1);
    rest = Local(H::RightHand);
  }
  // Measured in the camera's space, so y is height relative to the eyes and a moving player or
  // camera would not change the result.
  glm::vec3 Local(H b) const { return camera->InverseTransformPoint(a->Bone(b)->Position()); }
  hw::GameObject* player = nullptr;
  hw::Transform* camera = nullptr;
  hw::Animator* a = nullptr;
  glm::vec3 rest{};
};

TEST_F(Arms, BobWithTheStepsAndLowerWhenCrouched) {
  a->SetFloat("Speed", 1.0f);
  Seconds(0.5);
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 90; ++i) {
    Frames(1);
    lo = std::min(lo, Local(H::RightHand).y);
    hi = std::max(hi, Local(H::RightHand).y);
  }
  EXPECT_GT(hi - lo, 0.01f);
  // The speed goes back to zero first, so the bob is not mixed into the lower hand height that
  // crouching must give.
  a->SetFloat("Speed", 0.0f);
  a->SetBool("Crouch", true);
  Seconds(1.0);
  EXPECT_LT(Local(H::RightHand).y, rest.y - 0.015f);
}

TEST_F(Arms, ReachUpHandOverHandOnALadder) {
  a->SetBool("Climbing", true);
  a->SetFloat("ClimbingSpeed", 1.0f);
  Seconds(1.0);
  float leftHigher = 0, rightHigher = 0, highest = -1e9f;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    // Positive when the left hand is higher. A d of 0.08 raises leftHigher to 0.08, and a later d
    // of -0.08 does the same for rightHigher; both pass 0.05 only if the hands take turns.
    const float d = Local(H::LeftHand).y - Local(H::RightHand).y;
    leftHigher = std::max(leftHigher, d);
    rightHigher = std::max(rightHigher, -d);
    highest = std::max(highest, std::max(Local(H::LeftHand).y, Local(H::RightHand).y));
  }
  EXPECT_GT(leftHigher, 0.05f);
  EXPECT_GT(rightHigher, 0.05f);
  EXPECT_GT(highest, rest.y + 0.15f);
}

TEST_F(Arms, WakingUpRubsTheEyesOnceThenLetsGo) {
  a->SetBool("CatchUP", true);  // one frame, as the wake-up task sets it
  Frames(1);
  a->SetBool("CatchUP", false);
  // The bool has been off for 0.8 seconds and the hand is still up, so the gesture runs on by
  // itself after a single frame's signal. By 2.3 seconds it must be over, with the hand back at
  // rest.
  Seconds(0.8);
  EXPECT_GT(Local(H::RightHand).y, rest.y + 0.1f);
  Seconds(1.5);
  EXPECT_LT(glm::distance(Local(H::RightHand), rest), 0.02f);
}

}  // namespace
