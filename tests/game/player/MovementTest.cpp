// Jumping and landing, crouching under a low ceiling.
#include "PlayerFixture.h"

namespace hwtest {
namespace {

hw::AudioClipRef Clip(const std::string& name) {
  return std::make_shared<hw::AudioClip>(name, std::vector<int16_t>(64, 0), 1, 22050);
}

using MovementTest = PlayerTest;

TEST_F(MovementTest, AJumpFromTheGroundLandsAtOnceWithTwoNoisesApart) {
  Floor();
  M_FPSController* p = Player();
  p->jumpSound = Clip("jump");
  p->landingSound = Clip("landing");
  M_UIElementsController* hud = Hud();
  NoiseMeterController* meter = NoiseMeter();
  Frames(10);
  ASSERT_TRUE(p->m_characterMover->IsGrounded());
  hud->JumpButtonDown();
  Frames(1);
  EXPECT_FALSE(hud->jumpButtonPressed) << "the step consumes the press";
  EXPECT_EQ(meter->noiseCount, 1);
  EXPECT_EQ(meter->noiseLevel, 1.0f);
  const double first = meter->lastNoiseTime;
  EXPECT_EQ(p->audioSource->OneShotCount(), 2u) << "jump and landing";
  EXPECT_GT(p->moveDirection.y, 0.0f);
  Seconds(0.1f);
  EXPECT_EQ(meter->noiseCount, 2);
  EXPECT_EQ(meter->noiseLevel, 1.0f);
  EXPECT_NEAR(meter->lastNoiseTime - first, 0.05, kFrame + 1e-6);
  // A low hop: the ground stays within reach of the down ray, so the touchdown is silent.
  Seconds(1.0f);
  EXPECT_TRUE(p->m_characterMover->IsGrounded());
  EXPECT_EQ(meter->noiseCount, 2);
}

TEST_F(MovementTest, AFallFromHeightLandsWithANoise) {
  Floor();
  M_FPSController* p = Player({0, 3, 0});
  NoiseMeterController* meter = NoiseMeter();
  Frames(2);
  EXPECT_FALSE(p->m_characterMover->IsGrounded());
  Seconds(1.5f);
  EXPECT_TRUE(p->m_characterMover->IsGrounded());
  EXPECT_FALSE(p->inJump);
  EXPECT_EQ(meter->noiseCount, 2);
}

TEST_F(MovementTest, StandingUpUnderALowCeilingIsRefused) {
  Floor();
  hw::GameObject* ceiling = BoxCentredAt("Ceiling", {0, 1.45f, 0}, {4, 0.5f, 4});  // underside at 1.2
  M_FPSController* p = Player();
  Frames(5);
  p->CrouchOnOff();
  ASSERT_TRUE(p->crouch);
  EXPECT_FLOAT_EQ(p->m_characterMover->height, 0.9f);
  EXPECT_FLOAT_EQ(p->m_characterMover->center.y, 0.45f);
  EXPECT_TRUE(animator->GetBool("Crouch"));
  p->CrouchOnOff();
  EXPECT_TRUE(p->crouch) << "no room to stand";
  EXPECT_FLOAT_EQ(p->m_characterMover->height, 0.9f);
  // Out from under it, standing works.
  hw::GameObject::Destroy(ceiling);
  Frames(2);
  p->CrouchOnOff();
  EXPECT_FALSE(p->crouch);
  EXPECT_FLOAT_EQ(p->m_characterMover->height, 1.8f);
  EXPECT_FLOAT_EQ(p->m_characterMover->radius, 0.35f);
  EXPECT_FLOAT_EQ(p->m_characterMover->center.y, 0.9f);
  EXPECT_FALSE(animator->GetBool("Crouch"));
}

TEST_F(MovementTest, ACrouchedPlayerWalksUnderTheCeilingAtCrouchSpeed) {
  Floor();
  BoxCentredAt("Ceiling", {0, 1.45f, 6}, {4, 0.5f, 6});  // a tunnel from z = 3 to 9
  M_FPSController* p = Player();
  Frames(5);
  p->CrouchOnOff();
  Stick(0, 1);
  Seconds(5.0f);
  EXPECT_NEAR(HorizontalSpeed(p), 1.0f, 0.05f);
  EXPECT_GT(p->transform->Position().z, 4.0f) << "the crouched capsule fits the tunnel";
}

TEST_F(MovementTest, CrouchIsRefusedWhileBlockedOrHiding) {
  Floor();
  M_FPSController* p = Player();
  Frames(3);
  M_FPSController::blockCrouch = true;
  p->CrouchOnOff();
  EXPECT_FALSE(p->crouch);
  M_FPSController::blockCrouch = false;
  p->hiden = true;
  p->CrouchOnOff();
  EXPECT_FALSE(p->crouch);
  p->hiden = false;
  p->hideInProcess = true;
  p->CrouchOnOff();
  EXPECT_FALSE(p->crouch);
  p->hideInProcess = false;
  p->CrouchOnOff();
  EXPECT_TRUE(p->crouch);
}

TEST_F(MovementTest, NoMovementWhileControlsAreDisabled) {
  Floor();
  M_FPSController* p = Player();
  Frames(5);
  Stick(0, 1);
  M_FPSController::disableControllers = true;
  glm::vec3 before = p->transform->Position();
  Frames(30);
  M_FPSController::disableControllers = false;
  EXPECT_NEAR(glm::distance(p->transform->Position(), before), 0.0f, 1e-4f);
  Frames(30);
  EXPECT_GT(p->transform->Position().z, before.z + 1.0f);
}


// A hop on flat ground makes its two noises and no more, wherever it is made: on one floor,
// over the seam between two floor pieces, on a thin slab laid over the floor, at a step's
// foot. The touchdown ray must find the ground however close below the feet it is.
struct HopFloor {
  const char* name;
  std::vector<std::pair<glm::vec3, glm::vec3>> boxes;  // centre, size
  glm::vec3 at;
};

class HopTest : public PlayerTest, public ::testing::WithParamInterface<HopFloor> {};

TEST_P(HopTest, AHopOnFlatGroundMakesTwoNoises) {
  const HopFloor& f = GetParam();
  for (size_t i = 0; i < f.boxes.size(); ++i) BoxCentredAt("Floor" + std::to_string(i), f.boxes[i].first, f.boxes[i].second);
  M_FPSController* p = Player(f.at);
  M_UIElementsController* hud = Hud();
  NoiseMeterController* meter = NoiseMeter();
  for (int hop = 0; hop < 6; ++hop) {
    Seconds(1.0f);
    ASSERT_TRUE(p->m_characterMover->IsGrounded()) << f.name;
    const int before = meter->noiseCount;
    hud->JumpButtonDown();
    Seconds(1.5f);
    EXPECT_EQ(meter->noiseCount - before, 2) << f.name << ", hop " << hop;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Floors, HopTest,
    ::testing::Values(
        HopFloor{"one", {{{0, -0.5f, 0}, {40, 1, 40}}}, {0, 0.05f, 0}},
        HopFloor{"seam", {{{-10, -0.5f, 0}, {20, 1, 40}}, {{10, -0.5f, 0}, {20, 1, 40}}}, {0, 0.05f, 0}},
        HopFloor{"slab", {{{0, -0.5f, 0}, {40, 1, 40}}, {{0, 0.02f, 0}, {6, 0.04f, 6}}}, {0, 0.1f, 0}},
        HopFloor{"thin", {{{0, -0.01f, 0}, {40, 0.02f, 40}}}, {0, 0.05f, 0}},
        // The town's widest ground piece, at two spots where a single ray straight down from
        // the feet was seen to miss it.
        HopFloor{"wide_a", {{{0, -0.15f, 37}, {200, 0.3f, 126.008f}}}, {-70, 0.05f, 20}},
        HopFloor{"wide_b", {{{0, -0.15f, 37}, {200, 0.3f, 126.008f}}}, {-30.495f, 0.05f, -20}}),
    [](const auto& info) { return std::string(info.param.name); });

// Wherever a standing player gets through, a crouched one does too: a doorway just wider than
// the standing capsule, a table's corner met at a slant, a gap between two cupboards. Each
// passage is walked standing and crouched, from the same start, for long enough to clear it.
struct Passage {
  const char* name;
  std::vector<std::pair<glm::vec3, glm::vec3>> boxes;  // centre, size
  glm::vec3 start;
  glm::vec2 stick;
  float seconds;
  float pastZ;  // the player is through once beyond this z
};

class PassageTest : public PlayerTest, public ::testing::WithParamInterface<Passage> {};

TEST_P(PassageTest, ACrouchedPlayerGetsThroughWhereAStandingOneDoes) {
  const Passage& c = GetParam();
  Floor();
  for (size_t i = 0; i < c.boxes.size(); ++i) BoxCentredAt("Block" + std::to_string(i), c.boxes[i].first, c.boxes[i].second);
  M_FPSController* p = Player(c.start);
  Frames(5);
  Stick(c.stick.x, c.stick.y);
  Seconds(c.seconds);
  ASSERT_GT(p->transform->Position().z, c.pastZ) << c.name << ": standing";
  Stick(0, 0);
  p->transform->SetPosition(c.start);
  Frames(5);
  p->CrouchOnOff();
  ASSERT_TRUE(p->crouch);
  Stick(c.stick.x, c.stick.y);
  // Crouched speed is 1.0 m/s against 3.0 standing: three times as long.
  Seconds(c.seconds * 3.0f);
  EXPECT_GT(p->transform->Position().z, c.pastZ) << c.name << ": crouched";
  EXPECT_LE(p->m_characterMover->radius, 0.35f) << "no wider than standing";
}

INSTANTIATE_TEST_SUITE_P(
    Passages, PassageTest,
    ::testing::Values(
        // Walls either side of a 0.8 m doorway at z = 3.
        Passage{"doorway", {{{-2.4f, 1.2f, 3}, {4, 2.4f, 0.2f}}, {{2.4f, 1.2f, 3}, {4, 2.4f, 0.2f}}}, {0, 0.05f, 0}, {0, 1}, 3.0f, 4.0f},
        // The kitchen table (1.2 by 0.9, 0.78 high), its corner clipped by a tenth of a metre:
        // the capsule slides round it.
        Passage{"table corner", {{{0.9f, 0.39f, 3}, {1.2f, 0.78f, 0.9f}}}, {0.05f, 0.05f, 0}, {0, 1}, 3.0f, 4.5f},
        // Two cupboards 0.75 m apart.
        Passage{"gap", {{{-0.9f, 0.9f, 3}, {1, 1.8f, 1}}, {{0.875f, 0.9f, 3}, {1, 1.8f, 1}}}, {0, 0.05f, 0}, {0, 1}, 3.0f, 4.0f}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
}  // namespace hwtest
