// Rooms and openings: what lies in a room is drawn only when the camera's room (or the
// outside) reaches it through open portals inside the view.
#include <gtest/gtest.h>

#include "RenderTestUtil.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Visibility.h"
#include "engine/scene/Transform.h"

namespace {

using hw::test::RenderFixture;

// A hall the camera stands in, with two rooms beyond its north wall: the west one through a
// shut door, the east one through an open one. A red box stands in the west room, a green
// one in the east room, a blue one across the wall (in neither), and a white one outside.
class Visibility : public RenderFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    hw::RenderSettings::ambientColor = {1, 1, 1};
    cam = MakeCamera({0, 1, -4}, {0, 0, 0});
    hall = Cell("Hall", {0, 1.5f, -2}, {6, 3, 6});
    west = Cell("West", {-1.5f, 1.5f, 3}, {3, 3, 4});
    east = Cell("East", {1.5f, 1.5f, 3}, {3, 3, 4});
    westDoor = Portal("WestDoor", {-1.5f, 1, 1}, hall, west);
    eastDoor = Portal("EastDoor", {1.5f, 1, 1}, hall, east);
    eastDoor->transform->SetLocalEulerAngles({0, 90, 0});  // swung open
    const bool batched = GetParam();
    red = Box({-1.5f, 1, 3}, {1, 0, 0, 1}, batched);
    green = Box({1.5f, 1, 3}, {0, 1, 0, 1}, batched);
    blue = Box({0, 2.5f, 1}, {0, 0, 1, 1}, batched, {0.4f, 0.4f, 0.4f});
    white = Box({0, 1, 9}, {1, 1, 1, 1}, batched);
    // Twins, so that static ones have a batch to merge into.
    for (hw::MeshRenderer* r : {red, green, blue, white}) {
      hw::MeshRenderer* twin = Box(r->transform->Position() + glm::vec3(0, -0.6f, 0), r->material->color, batched,
                                   {0.2f, 0.2f, 0.2f});
      (void)twin;
    }
    renderer->RebuildStaticBatches();  // as a scene load does: the cells are read here
  }

  hw::VisibilityCell* Cell(const char* name, glm::vec3 at, glm::vec3 size) {
    auto* g = hw::GameObject::Create(name);
    g->transform->SetPosition(at);
    auto* c = g->AddComponent<hw::VisibilityCell>();
    c->size = size;
    return c;
  }
  // The door is the portal's own child, turned about Y to open.
  hw::GameObject* Portal(const char* name, glm::vec3 at, hw::VisibilityCell* a, hw::VisibilityCell* b) {
    auto* g = hw::GameObject::Create(name);
    g->transform->SetPosition(at);
    auto* leaf = hw::GameObject::Create("Leaf", g->transform);
    auto* p = g->AddComponent<hw::VisibilityPortal>();
    p->size = {1, 2, 0.3f};
    p->front = a;
    p->back = b;
    p->door = leaf->transform;
    return leaf;
  }
  hw::MeshRenderer* Box(glm::vec3 at, glm::vec4 color, bool isStatic, glm::vec3 size = {0.5f, 0.5f, 0.5f}) {
    hw::MeshRenderer* r = MakeBox(at, color, size);
    r->isStatic = isStatic;
    return r;
  }
  bool Drawn(hw::MeshRenderer* r) { return At(cam->WorldToScreenPoint(r->transform->Position())) != glm::vec3(0); }

  hw::Camera* cam = nullptr;
  hw::VisibilityCell *hall = nullptr, *west = nullptr, *east = nullptr;
  hw::GameObject *westDoor = nullptr, *eastDoor = nullptr;
  hw::MeshRenderer *red = nullptr, *green = nullptr, *blue = nullptr, *white = nullptr;
};

TEST_P(Visibility, ARoomBehindAShutDoorIsNotDrawnAndOneBehindAnOpenDoorIs) {
  Frame();
  EXPECT_FALSE(Drawn(red)) << "behind the shut door";
  EXPECT_TRUE(Drawn(green)) << "behind the open door";
  EXPECT_TRUE(Drawn(blue)) << "across the wall, in no room: always drawn";
  EXPECT_FALSE(Drawn(white)) << "the outside: no opening leads there";

  westDoor->transform->SetLocalEulerAngles({0, -80, 0});
  eastDoor->transform->SetLocalEulerAngles({0, 0, 0});
  Frame();
  EXPECT_TRUE(Drawn(red)) << "its door opened";
  EXPECT_FALSE(Drawn(green)) << "its door shut";
}

TEST_P(Visibility, FromOutsideOnlyTheRoomsWithAnOpeningShow) {
  // From outside, north of both rooms: the east room opens to the outside, the west does not.
  auto* eastWindow = hw::GameObject::Create("EastWindow");
  eastWindow->transform->SetPosition({1.5f, 1.5f, 5});
  auto* window = eastWindow->AddComponent<hw::VisibilityPortal>();
  window->size = {1, 1, 0.3f};
  window->front = east;  // the back is the outside
  cam->transform->SetPosition({0, 1.2f, 12});
  cam->transform->SetEulerAngles({0, 180, 0});
  Frame();
  EXPECT_TRUE(Drawn(white)) << "the outside, from outside";
  EXPECT_TRUE(Drawn(green)) << "through the window";
  EXPECT_FALSE(Drawn(red)) << "no way in";
  EXPECT_TRUE(Drawn(blue)) << "the shell is always drawn";
}

TEST_P(Visibility, ACameraInAShutDoorwaySeesBothSides) {
  // Where the key hole's camera stands: in the leaf's plane, looking into the room beyond.
  cam->transform->SetPosition({-1.5f, 1, 1});
  Frame();
  EXPECT_TRUE(Drawn(red));
  cam->transform->SetPosition({-1.5f, 1, 0});  // a step back into the hall: shut again
  Frame();
  EXPECT_FALSE(Drawn(red));
}

// Within a room seen through a doorway, a batch sends only the members inside the doorway's
// view: a box high in the east room, behind the hall's wall beside the open door, is in the
// camera's view but not the door's.
TEST_P(Visibility, ABatchSendsOnlyTheMembersSeenThroughTheOpening) {
  if (!GetParam()) GTEST_SKIP() << "moving renderers are merged whole";
  hw::MeshRenderer* hidden = Box({0.3f, 2.7f, 4.5f}, {1, 1, 0, 1}, true);
  renderer->RebuildStaticBatches();
  const glm::vec3 v = cam->WorldToViewportPoint(hidden->transform->Position());
  ASSERT_TRUE(v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1 && v.z > 0) << "in the camera's view";
  Frame();
  const int sent = renderer->Stats().triangles;
  EXPECT_TRUE(Drawn(green));

  struct Case {
    const char* what;
    hw::MeshRenderer* off;
    int fewer;  // triangles
  };
  const Case cases[] = {
      {"the box behind the wall was not sent", hidden, 0},
      {"the one through the door was", green, 12},
  };
  for (const Case& c : cases) {
    c.off->SetEnabled(false);
    Frame();
    EXPECT_EQ(renderer->Stats().triangles, sent - c.fewer) << c.what;
    c.off->SetEnabled(true);
  }
}

INSTANTIATE_TEST_SUITE_P(MovingAndBatched, Visibility, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Batched" : "Moving"; });

}  // namespace
