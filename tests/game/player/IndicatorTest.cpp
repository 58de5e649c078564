// The stamina bar's fill and colour, and the hands on a held item.
#include "PlayerFixture.h"

#include "game/player/IKController.h"
#include "game/player/StaminaIndicator.h"

namespace hwtest {
namespace {

using IndicatorTest = PlayerTest;

// Covers the corners and midpoints of the colour ramp: at 25 red is full and green is 25 / 50 =
// 0.5, at 50 both are full, and at 75 green is full while red is down to (100 - 75) / 50 = 0.5.
TEST_F(IndicatorTest, StaminaBarGoesFromRedThroughYellowToGreen) {
  struct Case {
    float stamina;
    glm::vec3 rgb;
  };
  M_FPSController* p = Player();
  hw::GameObject* bar = hw::GameObject::Create("StaminaBar");
  auto* image = bar->AddComponent<hw::Image>();
  // An alpha other than 1, so that an indicator writing a whole opaque colour would fail the last
  // check in the loop.
  image->color.a = 0.7f;
  bar->AddComponent<StaminaIndicator>();
  Frames(1);
  for (Case c : {Case{0, {1, 0, 0}}, Case{25, {1, 0.5f, 0}}, Case{50, {1, 1, 0}}, Case{75, {0.5f, 1, 0}},
                 Case{100, {0, 1, 0}}}) {
    p->stamina = c.stamina;
    Frames(1);
    // A frame of standing still recovers a little: the bar shows the value after it.
    const float fill = p->stamina / 100.0f;
    EXPECT_NEAR(image->fillAmount, fill, 1e-5f);
    // The expected colours belong to the stamina set before the frame. A channel moves by 1/50 per
    // point, so the 0.01 tolerance leaves room for half a point of recovery.
    EXPECT_NEAR(image->color.r, c.rgb.r, 0.01f) << c.stamina;
    EXPECT_NEAR(image->color.g, c.rgb.g, 0.01f) << c.stamina;
    EXPECT_EQ(image->color.b, 0.0f);
    EXPECT_FLOAT_EQ(image->color.a, 0.7f) << "alpha kept";
  }
}

TEST_F(IndicatorTest, HandsGoToTheirPlacesOnlyWithAnItemInHand) {
  M_FPSController* p = Player();
  auto* ik = p->gameObject->AddComponent<IKController>();
  Frames(2);
  ASSERT_EQ(ik->_animator, animator);
  using G = hw::AvatarIKGoal;
  bool inHand = false, twoHands = false;
  IKController::hasObjInHands = [&] { return inHand; };
  IKController::currentItemIsTwoHands = [&] { return twoHands; };

  p->ikIsEnabled = true;
  // Called by hand, so the weights can be read straight after each change of the two flags.
  ik->OnAnimatorIK(*animator);
  EXPECT_EQ(animator->GetIKPositionWeight(G::RightHand), 0.0f) << "nothing in hand";

  inHand = true;
  ik->OnAnimatorIK(*animator);
  EXPECT_EQ(animator->GetIKPositionWeight(G::RightHand), 1.0f);
  EXPECT_EQ(animator->GetIKPositionWeight(G::LeftHand), 0.0f) << "one-handed";
  EXPECT_NEAR(glm::distance(animator->GetIKPosition(G::RightHand), p->rightHandItemPlace->Position()), 0.0f, 1e-5f);

  twoHands = true;
  ik->OnAnimatorIK(*animator);
  EXPECT_EQ(animator->GetIKPositionWeight(G::LeftHand), 1.0f);
  EXPECT_NEAR(glm::distance(animator->GetIKPosition(G::LeftHand), p->leftHandItemPlace->Position()), 0.0f, 1e-5f);

  // The hooks are static and refer to this test's locals, so they must be emptied before the
  // locals go. The checks after they are set are EXPECTs, which do not return early, so this point
  // is reached even when one fails.
  IKController::hasObjInHands = nullptr;
  IKController::currentItemIsTwoHands = nullptr;
}

}  // namespace
}  // namespace hwtest
