// Rect transforms, canvas scaling and hit testing.
#include <gtest/gtest.h>

#include <cmath>

#include "UITestUtil.h"
#include "engine/render/Camera.h"
#include "engine/ui/LayoutGroup.h"

namespace {

using hw::test::UIFixture;

// Scale is worked out by ScaleFor from the numbers passed in, so a bare canvas is enough and no
// world is needed.
TEST(CanvasScale, FollowsTheScreenAndTheDpi) {
  hw::Canvas c;
  c.referenceResolution = {1280, 720};
  // Scaling with the screen ignores the dpi, while constant pixel size returns it. Match 0 uses
  // the width ratio, match 1 the height ratio, and 0.5 their geometric mean: for 2400 by 1080 the
  // ratios 1.875 and 1.5 give about 1.677.
  struct Case {
    hw::CanvasScaleMode mode;
    float match;
    glm::vec2 screen;
    float dpi;
    float want;
  } cases[] = {
      {hw::CanvasScaleMode::ScaleWithScreenSize, 0.5f, {1280, 720}, 1, 1.0f},
      {hw::CanvasScaleMode::ScaleWithScreenSize, 0.5f, {3840, 2160}, 1, 3.0f},  // 4K desktop
      {hw::CanvasScaleMode::ScaleWithScreenSize, 0.0f, {2400, 1080}, 3, 2400.0f / 1280},  // phone, width
      {hw::CanvasScaleMode::ScaleWithScreenSize, 1.0f, {2400, 1080}, 3, 1.5f},           // phone, height
      {hw::CanvasScaleMode::ScaleWithScreenSize, 0.5f, {2400, 1080}, 3, std::sqrt(2400.0f / 1280 * 1.5f)},
      {hw::CanvasScaleMode::ConstantPixelSize, 0.5f, {2400, 1080}, 3, 3.0f},
      {hw::CanvasScaleMode::ConstantPixelSize, 0.5f, {1280, 720}, 1, 1.0f},
  };
  for (const Case& k : cases) {
    c.scaleMode = k.mode;
    c.matchWidthOrHeight = k.match;
    EXPECT_NEAR(c.ScaleFor(k.screen, k.dpi), k.want, 1e-4f) << k.screen.x << "x" << k.screen.y << " match " << k.match;
  }
}

class Layout : public UIFixture {};

// Expected rectangles in canvas units, top-left origin, for a canvas of size (cw, ch).
struct Expect {
  const char* name;
  glm::vec4 (*rect)(glm::vec2 c);
};

TEST_F(Layout, AnchoredElementsLandAndHitAtTwoScreenSizes) {
  // The pivot is the element's own top-right corner, and canvas y runs upwards, so (-10, -10)
  // moves it inwards. Its left edge ends up 10 + 100 = 110 from the canvas's right side.
  hw::RectTransform* topRight = Element("TopRight", {1, 1}, {1, 1}, {1, 1}, {100, 50}, {-10, -10});
  hw::RectTransform* bottomLeft = Element("BottomLeft", {0, 0}, {0, 0}, {0, 0}, {80, 80}, {20, 20});
  // The anchors span the full width, so the -40 is added to the canvas width and leaves 20 on each
  // side. The bottom edge is 120 up and the bar 30 high, which puts its top at c.y - 150.
  hw::RectTransform* bar = Element("Bar", {0, 0}, {1, 0}, {0.5f, 0}, {-40, 30}, {0, 120});
  hw::RectTransform* centre = Element("Centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {60, 40}, {0, 0});
  for (auto* rt : {topRight, bottomLeft, bar, centre}) rt->gameObject->AddComponent<hw::Image>();
  struct Want {
    hw::RectTransform* rt;
    glm::vec4 canvasRect;
  };
  // The first two sizes share a shape, and the third is wider, so anchoring to the edges is tested
  // apart from plain scaling.
  for (glm::vec2 screen : {glm::vec2(1280, 720), glm::vec2(2560, 1440), glm::vec2(2400, 1080)}) {
    SetScreen(int(screen.x), int(screen.y));
    float s = canvas->Scale();
    // The canvas in its own units. Expected rectangles are written in these and multiplied by the
    // scale again to get pixels.
    glm::vec2 c = screen / s;
    Want wants[] = {
        {topRight, {c.x - 110, 10, 100, 50}},
        {bottomLeft, {20, c.y - 100, 80, 80}},
        {bar, {20, c.y - 150, c.x - 40, 30}},
        {centre, {c.x / 2 - 30, c.y / 2 - 20, 60, 40}},
    };
    ui->UpdateLayout();
    for (const Want& w : wants) {
      SCOPED_TRACE(w.rt->gameObject->name + " at " + std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
      glm::vec4 px = w.canvasRect * s;
      glm::vec4 got = w.rt->ScreenRect();
      EXPECT_NEAR(got.x, px.x, 0.01f);
      EXPECT_NEAR(got.y, px.y, 0.01f);
      EXPECT_NEAR(got.z, px.z, 0.01f);
      EXPECT_NEAR(got.w, px.w, 0.01f);
      glm::vec2 mid(px.x + px.z / 2, px.y + px.w / 2);
      EXPECT_EQ(ui->Raycast(mid), w.rt);
      EXPECT_EQ(ui->Raycast({px.x + 1, px.y + 1}), w.rt) << "just inside the top-left corner";
      // Two pixels off the edge stays clear of rounding. The checks ask only that this element is
      // not hit, whatever else may be there.
      EXPECT_NE(ui->Raycast({px.x - 2, mid.y}), w.rt) << "just left of it";
      EXPECT_NE(ui->Raycast({mid.x, px.y + px.w + 2}), w.rt) << "just below it";
    }
  }
}

TEST_F(Layout, LaterSiblingsAreOnTopAndChildrenFollowTheirParent) {
  hw::RectTransform* a = Element("A", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200}, {0, 0});
  hw::RectTransform* b = Element("B", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0});
  // A covers x 540 to 740 and y 260 to 460, so a child pinned to its bottom-left corner covers 540
  // to 560 and 440 to 460.
  hw::RectTransform* child = Element("Child", {0, 0}, {0, 0}, {0, 0}, {20, 20}, {0, 0}, a->transform);
  for (auto* rt : {a, b, child}) rt->gameObject->AddComponent<hw::Image>();
  ui->UpdateLayout();
  EXPECT_EQ(ui->Raycast({640, 360}), b);
  ASSERT_EQ(ui->Elements().size(), 4u);  // the canvas, A, its child, then B
  EXPECT_EQ(ui->Elements()[2], child);
  EXPECT_EQ(ui->Elements()[3], b);
  glm::vec4 r = child->ScreenRect();
  EXPECT_NEAR(r.x, 540, 0.01f);  // A's bottom-left corner
  EXPECT_NEAR(r.y, 440, 0.01f);

  // Elements are listed parent first, then by sibling order, and a later one is hit first. Index 0
  // therefore puts B underneath.
  b->transform->SetSiblingIndex(0);  // B behind A now
  ui->UpdateLayout();
  EXPECT_EQ(ui->Raycast({640, 360}), a);
  a->gameObject->SetActive(false);
  ui->UpdateLayout();
  EXPECT_EQ(ui->Raycast({640, 360}), b) << "a hidden element catches nothing";
  EXPECT_EQ(ui->Raycast({545, 435}), nullptr) << "nor do its children";
}

TEST_F(Layout, ScaleAndRotationActAboutThePivot) {
  // An arrow from the centre to the right; +90 degrees turns it to point up the screen.
  hw::RectTransform* arrow = Element("Arrow", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0.5f}, {100, 10}, {0, 0});
  arrow->gameObject->AddComponent<hw::Image>();
  ui->UpdateLayout();
  // With the pivot at the middle of its left end, the arrow runs from x 640 to 740, and this point
  // is halfway along it.
  EXPECT_EQ(ui->Raycast({690, 360}), arrow);
  arrow->transform->SetLocalEulerAngles({0, 0, 90});
  ui->UpdateLayout();
  EXPECT_EQ(ui->Raycast({640, 310}), arrow) << "above the centre";
  EXPECT_EQ(ui->Raycast({640, 410}), nullptr) << "not below it";
  EXPECT_EQ(ui->Raycast({690, 360}), nullptr) << "no longer to the right";
  arrow->transform->SetLocalEulerAngles({0, 0, 0});
  // Half of 100 from the pivot at 640 ends at 690, so 680 is still on the arrow and 700 is past
  // it.
  arrow->transform->SetLocalScale({0.5f, 1, 1});
  ui->UpdateLayout();
  EXPECT_EQ(ui->Raycast({680, 360}), arrow);
  EXPECT_EQ(ui->Raycast({700, 360}), nullptr) << "half as long";
}

TEST_F(Layout, PanelsSwallowPointersButTextsDoNot) {
  hw::Button* btn = MakeButton("Btn", {0.5f, 0.5f}, {100, 100}, {0, 0});
  // Made after the button and larger than it, so the label lies on top at the point pressed below.
  hw::RectTransform* label = Element("Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 300}, {0, 0});
  label->gameObject->AddComponent<hw::Text>()->text = "over the button";
  int downs = 0;
  btn->onPointerDown.Subscribe({}, [&] { ++downs; });
  EXPECT_TRUE(Down(1, {640, 360}));
  EXPECT_EQ(downs, 1) << "a text lets pointers through";
  Up(1, {640, 360});

  // Anchors at opposite corners with no added size cover the whole canvas.
  hw::RectTransform* panel = Element("Panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // Half transparent on purpose: an image catches pointers even when what is under it shows
  // through.
  panel->gameObject->AddComponent<hw::Image>()->color = {0, 0, 0, 0.5f};
  EXPECT_TRUE(Down(2, {640, 360})) << "the panel takes it";
  EXPECT_EQ(downs, 1) << "the button under the panel gets nothing";
  Up(2, {640, 360});
  panel->gameObject->SetActive(false);
  EXPECT_FALSE(Down(3, {10, 10})) << "a point over nothing is left to the look and the joystick";
}

TEST_F(Layout, WorldMarkersFollowTheCameraAndHideBehindIt) {
  hw::GameObject* camObj = hw::GameObject::Create("Main Camera");
  camObj->tag = "MainCamera";
  auto* cam = camObj->AddComponent<hw::Camera>();
  hw::RectTransform* marker = Element("Marker", {0, 0}, {0, 0}, {0.5f, 0.5f}, {32, 32}, {0, 0});
  marker->gameObject->AddComponent<hw::Image>();
  glm::vec3 ahead(2, 1, 10);
  // Moves the marker to where the camera sees the point and reports whether it is in front.
  ASSERT_TRUE(hw::PlaceAtWorldPoint(*marker, *cam, ahead));
  ui->UpdateLayout();
  // The camera's own projection gives the expected place. The comparisons with 640 and 360 further
  // down would catch both being mirrored together.
  glm::vec3 want = cam->WorldToScreenPoint(ahead);
  glm::vec2 got = marker->ScreenCenter();
  EXPECT_NEAR(got.x, want.x, 0.01f);
  EXPECT_NEAR(got.y, want.y, 0.01f);
  EXPECT_GT(got.x, 640) << "right of the centre";
  EXPECT_LT(got.y, 360) << "above it";
  EXPECT_EQ(ui->Raycast(got), marker);

  EXPECT_FALSE(hw::PlaceAtWorldPoint(*marker, *cam, {0, 0, -10}));
  ui->UpdateLayout();
  // The same pixel is tried as before, so a marker left hidden in place by a point behind the
  // camera must not catch pointers there.
  EXPECT_EQ(ui->Raycast(got), nullptr);
  EXPECT_TRUE(marker->gameObject->ActiveSelf()) << "the game's own flag is left alone";
  // Placing it ahead again must bring it back without the game touching the active flag.
  EXPECT_TRUE(hw::PlaceAtWorldPoint(*marker, *cam, ahead));
  ui->UpdateLayout();
  EXPECT_EQ(ui->Raycast(got), marker);
}

}  // namespace

namespace {

TEST_F(Layout, LayoutGroupsStackTheActiveChildren) {
  hw::RectTransform* list = Element("Border", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 400}, {0, 0});
  auto* group = list->gameObject->AddComponent<hw::LayoutGroup>();
  group->spacing = 10;
  group->padding = {8, 8, 5, 5};  // left, right, top, bottom
  float heights[] = {40, 60, 40};
  std::vector<hw::RectTransform*> slots;
  // The slots start at an arbitrary (123, 456) with their own anchors, so correct places can come
  // only from the group.
  for (int i = 0; i < 3; ++i)
    slots.push_back(Element("Slot" + std::to_string(i), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {50, heights[i]},
                            {123, 456}, list->transform));
  ui->UpdateLayout();
  // The list is 400 high and centred at y 360, so its top is at 160.
  float top = 360 - 200;  // the list's top edge on screen
  // Each slot starts after the padding, the heights before it and one gap for each: 165, 215 and
  // 285.
  float ys[] = {top + 5, top + 5 + 40 + 10, top + 5 + 40 + 10 + 60 + 10};
  for (int i = 0; i < 3; ++i) {
    glm::vec4 r = slots[size_t(i)]->ScreenRect();
    EXPECT_NEAR(r.y, ys[i], 0.01f) << i;
    EXPECT_NEAR(r.x, 640 - 150 + 8, 0.01f) << i;
    // Left and right padding of 8 each leave 284 of the 300, replacing the slot's own width of 50.
    EXPECT_NEAR(r.z, 300 - 16, 0.01f) << "stretched across, inside the padding";
    EXPECT_NEAR(r.w, heights[i], 0.01f);
  }
  // The length counts both end paddings but no gap after the last slot: 170 in all.
  EXPECT_NEAR(group->ContentLength(), 5 + 40 + 10 + 60 + 10 + 40 + 5, 0.01f);

  slots[0]->gameObject->SetActive(false);  // a finished quest's slot goes: the rest move up
  ui->UpdateLayout();
  // The hidden slot takes neither its height nor its gap, so the second one starts where the first
  // did.
  EXPECT_NEAR(slots[1]->ScreenRect().y, top + 5, 0.01f);

  group->direction = hw::LayoutDirection::Horizontal;
  group->stretchAcross = false;
  for (auto* s : slots) s->sizeDelta.x = 50;  // the vertical stretch drove the widths
  ui->UpdateLayout();
  EXPECT_NEAR(slots[1]->ScreenRect().x, 640 - 150 + 8, 0.01f);
  // Slot 1 starts at 498, and its width of 50 plus the gap of 10 puts slot 2 at 558.
  EXPECT_NEAR(slots[2]->ScreenRect().x, 640 - 150 + 8 + 50 + 10, 0.01f);
  EXPECT_NEAR(slots[2]->ScreenRect().y, top + 5, 0.01f);
}

}  // namespace

namespace {

TEST_F(Layout, WithoutDrawingTheSameLayoutAndInputRun) {
  hw::Button* btn = MakeButton("Btn", {0.5f, 0.5f}, {100, 100}, {0, 0});
  int clicks = 0;
  btn->onClick.Subscribe({}, [&] { ++clicks; });
  world->Step(1.0 / 60);
  // Taken while drawing is on, as proof that there was something to draw before it is switched
  // off.
  size_t drawn = ui->DrawList().Triangles();
  glm::vec4 drawnRect = btn->GetComponent<hw::RectTransform>()->ScreenRect();
  EXPECT_GT(drawn, 0u);

  ui->drawing = false;
  world->Step(1.0 / 60);
  EXPECT_EQ(ui->DrawList().Triangles(), 0u) << "nothing built";
  // The layout has the same inputs as in the drawn frame, so the rectangles must be exactly equal.
  EXPECT_EQ(btn->GetComponent<hw::RectTransform>()->ScreenRect(), drawnRect);
  // The click depends on the layout made without drawing, so hit testing must not need the draw
  // list.
  Down(1, {640, 360});
  Up(1, {640, 360});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
