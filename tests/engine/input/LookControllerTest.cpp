/*
 * Checks how LookController splits a look delta in degrees between two transforms: the sideways
 * part turns the body, and the upward part pitches the camera that hangs under it. The fixture
 * builds both objects in a fresh world and binds them with Init() before each test. Tests pass a
 * delta straight to LookUpdate(), except the last, where the controller reads it from Input.
 */
#include "engine/input/LookController.h"

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace hw {
namespace {

void ExpectVec(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class LookControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::Reset();
    world.CreateScene("Test");
    body = GameObject::Create("Player");
    cam = GameObject::Create("Camera", body->transform);
    cam->transform->SetLocalPosition({0, 1.6f, 0});
    look.Init(body->transform, cam->transform);
  }
  void TearDown() override { Input::Reset(); }

  World world;
  GameObject* body = nullptr;
  GameObject* cam = nullptr;
  LookController look;
};

TEST_F(LookControllerTest, SidewaysTurnsTheBodyAndUpTiltsOnlyTheCamera) {
  look.LookUpdate({90.0f, 0.0f});
  ExpectVec(body->transform->Forward(), {1, 0, 0});  // a right turn seen from above
  EXPECT_FLOAT_EQ(look.Pitch(), 0.0f);

  look.LookUpdate({0.0f, 30.0f});  // up
  // Pitch counts downwards, so looking up by 30 gives -30.
  EXPECT_NEAR(look.Pitch(), -30.0f, 1e-3f);
  ExpectVec(body->transform->Forward(), {1, 0, 0});  // the body stays level
  glm::vec3 f = cam->transform->Forward();
  EXPECT_NEAR(f.y, std::sin(glm::radians(30.0f)), 1e-4f);
  EXPECT_NEAR(f.x, std::cos(glm::radians(30.0f)), 1e-4f);
}

TEST_F(LookControllerTest, PitchStaysBetweenTheLimits) {
  look.minPitch = -70.0f;
  look.maxPitch = 60.0f;
  struct Step {
    float up;
    float pitch;
  };
  // The clamped value is what is kept: 50 up twice gives -70 and not -100, and after hitting 60 a
  // look up by 30 leads to 30 at once, with no overshoot to work off first.
  const Step steps[] = {{50.0f, -50.0f}, {50.0f, -70.0f}, {-200.0f, 60.0f}, {30.0f, 30.0f}, {-10.0f, 40.0f}};
  for (const Step& s : steps) {
    look.LookUpdate({0.0f, s.up});
    EXPECT_NEAR(look.Pitch(), s.pitch, 1e-3f) << "after " << s.up;
  }
}

TEST_F(LookControllerTest, SensitivityScalesBothAxes) {
  look.sensitivity = 2.0f;
  look.LookUpdate({10.0f, 5.0f});
  EXPECT_NEAR(body->transform->LocalEulerAngles().y, 20.0f, 1e-3f);
  EXPECT_NEAR(look.Pitch(), -10.0f, 1e-3f);
}

TEST_F(LookControllerTest, ResetMakesTheRotationTheBodysAndLevelsTheCamera) {
  look.LookUpdate({40.0f, 25.0f});
  glm::quat q = glm::angleAxis(glm::radians(-120.0f), glm::vec3(0, 1, 0));
  look.ResetTo(q);
  // q and -q are the same rotation, so the dot product may be 1 or -1.
  EXPECT_NEAR(std::abs(glm::dot(body->transform->Rotation(), q)), 1.0f, 1e-5f);
  EXPECT_NEAR(std::abs(cam->transform->LocalRotation().w), 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(look.Pitch(), 0.0f);
  // Looking goes on from the new rotation, not the old target.
  look.LookUpdate({30.0f, 0.0f});
  // -120 + 30 = -90; DeltaAngle makes -90 and 270 count as equal.
  EXPECT_NEAR(math::DeltaAngle(body->transform->EulerAngles().y, -90.0f), 0.0f, 1e-3f);
}

TEST_F(LookControllerTest, ResetUnderARotatedParentSetsTheWorldRotation) {
  GameObject* car = GameObject::Create("Car");
  car->transform->SetLocalEulerAngles({0, 45, 0});
  body->transform->SetParent(car->transform, false);
  look.Init(body->transform, cam->transform);
  glm::quat q = glm::angleAxis(glm::radians(10.0f), glm::vec3(0, 1, 0));
  look.ResetTo(q);
  EXPECT_NEAR(std::abs(glm::dot(body->transform->Rotation(), q)), 1.0f, 1e-5f);
  // The car is turned by 45, so a world yaw of 10 needs a local yaw of 10 - 45 = -35.
  EXPECT_NEAR(math::DeltaAngle(body->transform->LocalEulerAngles().y, -35.0f), 0.0f, 1e-3f);
}

TEST_F(LookControllerTest, TheFrameUpdateReadsTheInputLook) {
  Input::BeginFrame();
  Input::InjectLook({15.0f, -5.0f});
  look.LookUpdate();
  EXPECT_NEAR(body->transform->LocalEulerAngles().y, 15.0f, 1e-3f);
  EXPECT_NEAR(look.Pitch(), 5.0f, 1e-3f);
}

}  // namespace
}  // namespace hw
