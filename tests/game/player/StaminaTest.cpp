// Stamina: how fast it drains and recovers at each stick magnitude, and exhaustion.
#include "PlayerFixture.h"

#include <cctype>

namespace hwtest {
namespace {

struct StaminaCase {
  const char* name;
  bool crouched;
  float magnitude;
  float perSecond;  // change of stamina over one second
};

class StaminaTableTest : public PlayerTest, public ::testing::WithParamInterface<StaminaCase> {};

TEST_P(StaminaTableTest, ChangesAtTheRateOfItsBand) {
  const StaminaCase& c = GetParam();
  M_FPSController* p = Player();
  p->crouch = c.crouched;
  p->stamina = 50.0f;
  p->UpdateStamina(c.magnitude, 1.0f);
  EXPECT_NEAR(p->stamina - 50.0f, c.perSecond, 1e-4f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Bands, StaminaTableTest,
    ::testing::Values(StaminaCase{"still", false, 0.0f, 9.375f},       //
                      StaminaCase{"barely", false, 0.1f, 9.375f},      //
                      StaminaCase{"slow walk", false, 0.11f, 6.25f},   //
                      StaminaCase{"walk 0.5", false, 0.5f, 6.25f},     //
                      StaminaCase{"walk 0.51", false, 0.51f, 3.125f},  //
                      StaminaCase{"walk 0.6", false, 0.6f, 3.125f},    //
                      StaminaCase{"run 0.61", false, 0.61f, -1.22f},   //
                      StaminaCase{"run full", false, 1.0f, -2.0f},     //
                      StaminaCase{"crouched full", true, 1.0f, 6.25f},
                      StaminaCase{"crouched still", true, 0.0f, 9.375f}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

using StaminaTest = PlayerTest;

TEST_F(StaminaTest, StaysWithinZeroAndAHundred) {
  M_FPSController* p = Player();
  p->stamina = 99.0f;
  p->UpdateStamina(0.0f, 10.0f);
  EXPECT_EQ(p->stamina, 100.0f);
  p->stamina = 1.0f;
  p->UpdateStamina(1.0f, 10.0f);
  EXPECT_EQ(p->stamina, 0.0f);
}

TEST_F(StaminaTest, FullStaminaLastsFiftySecondsAtFullStick) {
  M_FPSController* p = Player();
  int frames = 0;
  while (!p->staminaAutoRestored && frames < 60 * 60) {
    p->UpdateStamina(1.0f, kFrame);
    ++frames;
  }
  EXPECT_NEAR(frames * kFrame, 50.0f, 0.1f);
}

TEST_F(StaminaTest, ExhaustionHoldsWhileRunningAndClearsWhenEasedOrCrouched) {
  struct Step {
    bool crouched;
    float magnitude;
    bool exhaustedAfter;
  };
  const Step steps[] = {{false, 1.0f, true}, {false, 0.61f, true}, {false, 0.6f, false}};
  M_FPSController* p = Player();
  p->stamina = 0.0f;
  p->staminaAutoRestored = true;
  for (const Step& s : steps) {
    p->crouch = s.crouched;
    // A frame of recovery from empty is not yet above the exhaustion line; three are.
    for (int i = 0; i < 3; ++i) p->UpdateStamina(s.magnitude, kFrame);
    EXPECT_EQ(p->staminaAutoRestored, s.exhaustedAfter) << "m " << s.magnitude;
  }
  // Exhausted again, then a crouch at full stick recovers.
  p->stamina = 0.0f;
  p->UpdateStamina(1.0f, kFrame);
  ASSERT_TRUE(p->staminaAutoRestored);
  p->crouch = true;
  for (int i = 0; i < 3; ++i) p->UpdateStamina(1.0f, kFrame);
  EXPECT_FALSE(p->staminaAutoRestored);
}

// The frame loop drives it: an exhausted player moves at 60 % speed and shows "Speed" 0.6.
TEST_F(StaminaTest, ExhaustedPlayerMovesAtSixtyPercent) {
  Floor();
  M_FPSController* p = Player();
  Frames(10);
  Stick(0, 1);
  Frames(20);
  EXPECT_NEAR(HorizontalSpeed(p), 3.0f, 0.05f);
  p->stamina = 0.05f;
  Frames(20);
  EXPECT_TRUE(p->staminaAutoRestored);
  EXPECT_NEAR(HorizontalSpeed(p), 1.8f, 0.05f);
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.6f);
  // Eased to 0.6: recovers, and walks at 0.6 of full speed by the stick alone.
  Stick(0, 0.6f);
  Frames(5);
  EXPECT_FALSE(p->staminaAutoRestored);
  EXPECT_NEAR(HorizontalSpeed(p), 1.8f, 0.05f);
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.6f);
}

// Frozen (the catch): a held stick moves nothing and drains nothing; stamina recovers as when
// standing still, and drains again once the controls are back.
TEST_F(StaminaTest, HeldStickDoesNotDrainWhileFrozen) {
  Floor();
  M_FPSController* p = Player();
  Frames(10);
  p->stamina = 88.0f;
  Stick(0, 1);
  M_FPSController::disableControllers = true;
  Seconds(1.0f);
  EXPECT_NEAR(p->stamina, 88.0f + 9.375f, 0.2f);
  M_FPSController::disableControllers = false;
  const float before = p->stamina;
  Seconds(1.0f);
  EXPECT_NEAR(p->stamina, before - 2.0f, 0.2f);
}

}  // namespace
}  // namespace hwtest
