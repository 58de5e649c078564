// The hand-target pass: components and handlers place the hands each frame; weights start at
// zero every pass; reachable targets are met, unreachable ones reached for.
#include <gtest/gtest.h>

#include "AnimTestUtil.h"
#include "engine/animation/TwoBoneIK.h"

namespace {

using animtest::AnimWorld;
using animtest::Pos;
using hw::AvatarIKGoal;
using H = hw::HumanBone;

// Holds an item: sets the goals while `holding`, as the player's hand controller does.
struct Holder : hw::Component, hw::IAnimatorIK {
  // When false the handler still counts the call but sets no goal, so the hands are left to the
  // animation.
  bool holding = true;
  bool twoHands = false;
  // World positions, in front of the figure and within reach of its arms.
  glm::vec3 right{0.25f, 1.2f, 0.35f}, left{-0.2f, 1.15f, 0.35f};
  glm::quat rotation = hw::math::Euler({0, 90, 0});
  // Position is on and rotation off by default, so the rotation goal handed over below has no
  // effect until a test raises its weight.
  float positionWeight = 1.0f, rotationWeight = 0.0f;
  int calls = 0;
  void OnAnimatorIK(hw::Animator& a) override {
    // Counted before the early return, so the number shows how often the pass ran, whether or not
    // an item is held.
    ++calls;
    if (!holding) return;
    a.SetIKPositionWeight(AvatarIKGoal::RightHand, positionWeight);
    a.SetIKRotationWeight(AvatarIKGoal::RightHand, rotationWeight);
    a.SetIKPosition(AvatarIKGoal::RightHand, right);
    a.SetIKRotation(AvatarIKGoal::RightHand, rotation);
    // Without this branch the left hand's weight stays at the zero it has at the start of the
    // pass, and the hand keeps its animated place.
    if (twoHands) {
      a.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1.0f);
      a.SetIKPosition(AvatarIKGoal::LeftHand, left);
    }
  }
};

class HandTargets : public AnimWorld {
 protected:
  // Runs one frame with the holder idle to record where the animation alone puts the hands, then
  // turns holding on. Tests compare against these positions, and the goals take effect from their
  // first frame.
  void SetUp() override {
    AnimWorld::SetUp();
    a = Character(hw::HumanoidLook::Preset("Player"));
    holder = a->gameObject->AddComponent<Holder>();
    holder->holding = false;
    Frames(1);
    freeRight = Pos(a, H::RightHand);
    freeLeft = Pos(a, H::LeftHand);
    holder->holding = true;
  }
  hw::Animator* a = nullptr;
  Holder* holder = nullptr;
  glm::vec3 freeRight{}, freeLeft{};
};

// The arm bones hang along negative Y in their parent's space, so the forearm's negated local y is
// the length of the upper arm. The solver may turn bones but must not stretch them.
TEST_F(HandTargets, AReachableTargetIsMetAndTheOtherHandIsLeftAlone) {
  Frames(1);
  EXPECT_LT(glm::distance(Pos(a, H::RightHand), holder->right), 0.005f);
  EXPECT_LT(glm::distance(Pos(a, H::LeftHand), freeLeft), 0.003f);  // breathing moves it a little
  // The bones keep their lengths.
  EXPECT_NEAR(glm::distance(Pos(a, H::RightUpperArm), Pos(a, H::RightLowerArm)),
              a->Bone(H::RightLowerArm)->LocalPosition().y * -1.0f, 1e-4f);
}

TEST_F(HandTargets, BothHandsForATwoHandedItem) {
  holder->twoHands = true;
  Frames(1);
  EXPECT_LT(glm::distance(Pos(a, H::RightHand), holder->right), 0.005f);
  EXPECT_LT(glm::distance(Pos(a, H::LeftHand), holder->left), 0.005f);
}

// At weight 0.5 the hand should land midway between its animated place and the goal. For a free x
// of 0.35 and a goal x of 0.25 that is 0.30.
TEST_F(HandTargets, APartialWeightGoesPartOfTheWay) {
  holder->positionWeight = 0.5f;
  Frames(1);
  EXPECT_LT(glm::distance(Pos(a, H::RightHand), (freeRight + holder->right) * 0.5f), 0.01f);
}

TEST_F(HandTargets, RotationWeightTurnsTheHand) {
  holder->rotationWeight = 1.0f;
  Frames(1);
  EXPECT_LT(hw::math::AngleBetween(a->Bone(H::RightHand)->Rotation(), holder->rotation), 0.5f);
  // Dropping the weight must give the animated rotation back on the next pass, which lies well
  // away from the item's 90 degree turn.
  holder->rotationWeight = 0.0f;
  Frames(1);
  EXPECT_GT(hw::math::AngleBetween(a->Bone(H::RightHand)->Rotation(), holder->rotation), 10.0f);
}

TEST_F(HandTargets, AnOutOfReachTargetStretchesTheArmTowardsIt) {
  // About 2.8 from the figure along the ground, far beyond the arm.
  holder->right = {2.0f, 1.4f, 2.0f};
  Frames(1);
  const glm::vec3 shoulder = Pos(a, H::RightUpperArm);
  const glm::vec3 want = glm::normalize(holder->right - shoulder);
  const glm::vec3 got = glm::normalize(Pos(a, H::RightHand) - shoulder);
  // A dot product of 0.999 allows roughly 2.5 degrees between the wanted and the actual direction.
  EXPECT_GT(glm::dot(want, got), 0.999f);
  // Forearm offset plus hand offset, each running down negative Y, gives the length of the
  // straight arm.
  const float armLength = -a->Bone(H::RightLowerArm)->LocalPosition().y - a->Bone(H::RightHand)->LocalPosition().y;
  EXPECT_NEAR(glm::distance(shoulder, Pos(a, H::RightHand)), armLength, 0.01f);
}

TEST_F(HandTargets, WeightsStartAtZeroInEveryPass) {
  Frames(1);
  // Proves that the hand was on the target first; otherwise its return to the free position would
  // show nothing.
  ASSERT_LT(glm::distance(Pos(a, H::RightHand), holder->right), 0.005f);
  holder->holding = false;  // the item was put away: nobody sets the goal any more
  Frames(1);
  EXPECT_LT(glm::distance(Pos(a, H::RightHand), freeRight), 1e-3f);
  EXPECT_EQ(a->GetIKPositionWeight(AvatarIKGoal::RightHand), 0.0f);
}

TEST_F(HandTargets, OnlyEnabledReceiversAndLiveAnimatorsRunThePass) {
  Frames(1);
  const int before = holder->calls;
  holder->SetEnabled(false);
  Frames(2);
  EXPECT_EQ(holder->calls, before);
  // The receiver is switched back on before the animator is switched off, so the second check can
  // pass only because of the animator.
  holder->SetEnabled(true);
  a->SetEnabled(false);
  Frames(2);
  EXPECT_EQ(holder->calls, before);
}

TEST_F(HandTargets, CodeHandlersJoinThePassToo) {
  // The component still takes part in the pass but sets nothing, so the hand can reach the target
  // only through the subscribed handler.
  holder->holding = false;
  int calls = 0;
  const glm::vec3 target{0.3f, 1.25f, 0.3f};
  // The handler captures locals by reference, so no frame may run once the test body has returned.
  a->onAnimatorIK.Subscribe(hw::EventKey{this, {}}, [&](hw::Animator& an) {
    ++calls;
    an.SetIKPositionWeight(AvatarIKGoal::RightHand, 1.0f);
    an.SetIKPosition(AvatarIKGoal::RightHand, target);
  });
  Frames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_LT(glm::distance(Pos(a, H::RightHand), target), 0.005f);
}

// The player's first-person arms reach the hand place below the camera.
TEST_F(AnimWorld, FirstPersonArmsHoldItemsAtTheHandPlace) {
  hw::GameObject* player = hw::GameObject::Create("Player");
  hw::GameObject* camera = hw::GameObject::Create("Camera", player->transform);
  camera->transform->SetLocalPosition({0, 1.6f, 0});
  hw::GameObject* place = hw::GameObject::Create("RightHandItemPlace", camera->transform);
  place->transform->SetLocalPosition({0.2f, -0.25f, 0.45f});
  hw::Figures::BuildArms(camera->transform, hw::HumanoidLook::Preset("Player"));
  auto* a = player->AddComponent<hw::Animator>();
  // Reads the place on each pass and not once at subscription, so the goals follow the camera when
  // the player turns afterwards.
  a->onAnimatorIK.Subscribe(hw::EventKey{this, {}}, [&](hw::Animator& an) {
    an.SetIKPositionWeight(AvatarIKGoal::RightHand, 1.0f);
    an.SetIKRotationWeight(AvatarIKGoal::RightHand, 1.0f);
    an.SetIKPosition(AvatarIKGoal::RightHand, place->transform->Position());
    an.SetIKRotation(AvatarIKGoal::RightHand, place->transform->Rotation());
  });
  player->transform->SetEulerAngles({0, 70, 0});  // the body turned: targets are world positions
  Frames(1);
  EXPECT_LT(glm::distance(a->Bone(H::RightHand)->Position(), place->transform->Position()), 0.005f);
  EXPECT_LT(hw::math::AngleBetween(a->Bone(H::RightHand)->Rotation(), place->transform->Rotation()), 0.5f);
}

TEST(TwoBoneIKMath, FromToTurnsOneDirectionOntoAnother) {
  // A right angle, equal directions, exact opposites and two vectors that are not unit length. For
  // equal and opposite directions the cross product is zero, so it gives no axis to turn about.
  const glm::vec3 cases[][2] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {0, -1, 0}}, {{1, 2, 3}, {-3, 1, 0.5f}}};
  for (const auto& c : cases) {
    const glm::quat q = hw::TwoBoneIK::FromTo(c[0], c[1]);
    EXPECT_GT(glm::dot(q * glm::normalize(c[0]), glm::normalize(c[1])), 0.9999f);
  }
}

}  // namespace
