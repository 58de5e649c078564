// Projection maths in our left-handed space, with no GL: screen points have a top-left origin.
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace {

using hw::Camera;
using hw::GameObject;

// Checks the camera's mapping between world points and pixels, in both directions, against values
// worked out by hand, and which camera counts as the main one. Tests start from a new world with
// one untagged camera at the origin, looking along +Z, with a 60 degree field of view on an 800 by
// 600 screen, so the view centre is (400, 300). They then move, turn, crop or disable that camera
// and read the answer back at once, with no world step in between.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::Screen::width = 800;
    hw::Screen::height = 600;
    world.CreateScene("Test");
    cam = GameObject::Create("Cam")->AddComponent<Camera>();
    cam->fieldOfView = 60.0f;
  }
  hw::World world;
  Camera* cam = nullptr;
};

TEST_F(CameraTest, WorldDirectionsLandOnTheMatchingSidesOfTheScreen) {
  struct Case {
    glm::vec3 point;
    int side;  // -1 left/up, +1 right/down (in pixels), 0 centred
    int vertical;
    const char* name;
  };
  const Case cases[] = {
      {{0, 0, 10}, 0, 0, "straight ahead"},
      {{3, 0, 10}, 1, 0, "+X is right"},
      {{-3, 0, 10}, -1, 0, "-X is left"},
      {{0, 3, 10}, 0, -1, "+Y is up (smaller y)"},
      {{0, -3, 10}, 0, 1, "-Y is down"},
  };
  for (const auto& c : cases) {
    glm::vec3 s = cam->WorldToScreenPoint(c.point);
    // Half a pixel either way still counts as centred, so rounding can't turn a 0 into a side. The
    // point (3, 0, 10) lands near x = 556, far outside that band.
    auto sign = [](float v) { return v > 0.5f ? 1 : v < -0.5f ? -1 : 0; };
    EXPECT_EQ(sign(s.x - 400.0f), c.side) << c.name << " x=" << s.x;
    EXPECT_EQ(sign(s.y - 300.0f), c.vertical) << c.name << " y=" << s.y;
    EXPECT_NEAR(s.z, 10.0f, 1e-4f) << c.name;
  }
}

TEST_F(CameraTest, FieldOfViewEdgeMapsToTheScreenEdge) {
  // At 60 degrees, a point at depth d and height d*tan(30) is on the top edge.
  float d = 7.0f;
  glm::vec3 s = cam->WorldToScreenPoint({0, d * std::tan(glm::radians(30.0f)), d});
  EXPECT_NEAR(s.y, 0.0f, 0.05f);
  // The field of view is vertical, so the right edge lies further out by the aspect ratio: at
  // depth 7 the half height is 4.04 and the half width 4.04 * 800 / 600 = 5.39.
  glm::vec3 r = cam->WorldToScreenPoint({d * std::tan(glm::radians(30.0f)) * 800.0f / 600.0f, 0, d});
  EXPECT_NEAR(r.x, 800.0f, 0.05f);
}

TEST_F(CameraTest, FollowsItsTransformAndReportsPointsBehind) {
  cam->transform->SetPosition({10, 1, 0});
  cam->transform->SetEulerAngles({0, 90, 0});  // now looking along +X; its right is -Z
  glm::vec3 ahead = cam->WorldToScreenPoint({20, 1, 0});
  EXPECT_NEAR(ahead.x, 400.0f, 1e-2f);
  EXPECT_NEAR(ahead.y, 300.0f, 1e-2f);
  EXPECT_NEAR(ahead.z, 10.0f, 1e-4f);
  EXPECT_GT(cam->WorldToScreenPoint({20, 1, -2}).x, 400.0f);
  // This point is 10 m behind the camera. z carries the signed depth, so its sign is what tells a
  // point behind from one in front.
  EXPECT_LT(cam->WorldToScreenPoint({0, 1, 0}).z, 0.0f);
}

TEST_F(CameraTest, RayThroughAProjectedPointPassesThroughIt) {
  cam->transform->SetPosition({1, 2, -3});
  cam->transform->SetEulerAngles({15, -20, 0});
  const glm::vec3 points[] = {{0, 0, 5}, {2, 3, 4}, {-4, 1, 9}};
  for (glm::vec3 p : points) {
    glm::vec3 s = cam->WorldToScreenPoint(p);
    ASSERT_GT(s.z, 0.0f);
    hw::Ray ray = cam->ScreenPointToRay({s.x, s.y});
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-4f);
    glm::vec3 toP = p - ray.origin;
    // The dot product is the distance along the ray to the point nearest p, which holds only
    // because the direction has length 1.
    glm::vec3 closest = ray.GetPoint(glm::dot(toP, ray.direction));
    EXPECT_LT(glm::length(closest - p), 1e-3f);
    glm::vec3 back = cam->ScreenToWorldPoint(s);
    EXPECT_LT(glm::length(back - p), 1e-3f);
  }
}

TEST_F(CameraTest, RectPlacesTheViewInPartOfTheScreen) {
  cam->rect = {0.5f, 0.0f, 0.5f, 0.5f};  // top-right quarter
  glm::vec4 px = cam->PixelRect();
  EXPECT_EQ(px, glm::vec4(400, 0, 400, 300));
  glm::vec3 s = cam->WorldToScreenPoint({0, 0, 10});
  EXPECT_NEAR(s.x, 600.0f, 1e-2f);
  EXPECT_NEAR(s.y, 150.0f, 1e-2f);
  // With a target texture the rect scales its size instead of the screen's: half of 128 by 64
  // gives 64 by 32.
  cam->targetTexture = std::make_shared<hw::RenderTexture>(128, 64);
  EXPECT_EQ(cam->PixelRect(), glm::vec4(64, 0, 64, 32));
}

TEST_F(CameraTest, MainIsTheEnabledTaggedCameraElseTheFirstEnabled) {
  Camera* peephole = GameObject::Create("SecondCamera")->AddComponent<Camera>();
  GameObject* mainObj = GameObject::Create("Main");
  mainObj->tag = "MainCamera";
  Camera* tagged = mainObj->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(), tagged);
  tagged->SetEnabled(false);  // the peephole view switches the main camera off
  EXPECT_EQ(Camera::Main(), cam);
  // An inactive object rules its camera out just as a disabled component does.
  cam->gameObject->SetActive(false);
  EXPECT_EQ(Camera::Main(), peephole);
  peephole->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), nullptr);
  tagged->SetEnabled(true);
  EXPECT_EQ(Camera::Main(), tagged);
}

}  // namespace
