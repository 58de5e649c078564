// Images: plain colours and pictures, fills, colour, scale and visibility.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "UITestUtil.h"

namespace {

using hw::test::UIFixture;

// One 100 by 100 image in the middle of a 1280 by 720 screen, covering x 590 to 690 and y 310 to
// 410. Tests change its settings and measure the triangles it produces, without reading back
// pixels.
class Images : public UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    rt = Element("Img", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0});
    img = rt->gameObject->AddComponent<hw::Image>();
  }
  // Builds the image's triangles and returns their total area in pixels and their bounds.
  struct Shape {
    float area = 0;
    // The bounds start inside out, so the first vertex replaces both. With no vertices they keep
    // these values and mean nothing.
    glm::vec2 min{1e9f}, max{-1e9f}, centroid{0};
    size_t vertices = 0;
    glm::vec4 color{0};
  };
  Shape Build() {
    ui->UpdateLayout();
    hw::UIDrawList list;
    // Submitting is off so that the geometry stays pending in the list, where it can be read.
    list.submit = false;
    list.Begin();
    img->Populate(list, *rt);
    Shape s;
    const auto& v = list.PendingVertices();
    const auto& idx = list.PendingIndices();
    s.vertices = v.size();
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      glm::vec2 a = v[idx[i]].pos, b = v[idx[i + 1]].pos, c = v[idx[i + 2]].pos;
      // Half the absolute cross product, so the winding does not matter. A triangle (0,0),
      // (100,0), (0,100) gives 5000, and two of them make the full square's 10000.
      float ar = std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
      s.area += ar;
      // Each triangle's centre is weighted by its area, otherwise thin slices would pull the
      // centroid as much as large ones.
      s.centroid += (a + b + c) / 3.0f * ar;
    }
    // An empty image has no area to divide by, so its centroid stays at zero.
    if (s.area > 0) s.centroid /= s.area;
    for (auto& x : v) {
      s.min = glm::min(s.min, x.pos);
      s.max = glm::max(s.max, x.pos);
      s.color = x.color;
    }
    return s;
  }
  hw::RectTransform* rt = nullptr;
  hw::Image* img = nullptr;
};

TEST_F(Images, HorizontalFillGrowsFromItsOrigin) {
  img->fillMethod = hw::FillMethod::Horizontal;
  for (int origin : {0, 1})
    for (float f : {0.0f, 0.25f, 0.5f, 1.0f}) {
      SCOPED_TRACE("origin " + std::to_string(origin) + " fill " + std::to_string(f));
      img->fillOrigin = origin;
      img->fillAmount = f;
      Shape s = Build();
      EXPECT_NEAR(s.area, 10000 * f, 0.5f);
      // Nothing is built at zero fill, so there are no bounds to check.
      if (f == 0) {
        EXPECT_EQ(s.vertices, 0u);
        continue;
      }
      EXPECT_NEAR(s.max.x - s.min.x, 100 * f, 0.01f);
      // Origin 0 pins the left edge at 590 and grows right; origin 1 pins the right edge at 690
      // and grows left.
      EXPECT_NEAR(origin == 0 ? s.min.x : s.max.x, origin == 0 ? 590 : 690, 0.01f);
    }
}

TEST_F(Images, RadialFillSweepsClockwiseFromTheBottom) {
  img->fillMethod = hw::FillMethod::Radial360;
  // All steps are eighths of a turn, because in a square the swept area matches the fraction at
  // those angles: one eighth is a triangle of 50 * 50 / 2 = 1250. At a sixteenth the area would be
  // about 518, not 625.
  for (float f : {0.125f, 0.25f, 0.375f, 0.5f, 0.75f, 0.875f, 1.0f}) {
    img->fillAmount = f;
    EXPECT_NEAR(Build().area, 10000 * f, 0.5f) << f;
  }
  // A quarter from the bottom, clockwise on screen, is the bottom-left quarter.
  img->fillAmount = 0.25f;
  Shape q = Build();
  // The screen centre is (640, 360) and y runs downwards, so left and below means a smaller x and
  // a larger y.
  EXPECT_LT(q.centroid.x, 640);
  EXPECT_GT(q.centroid.y, 360);
  img->fillClockwise = false;
  q = Build();
  EXPECT_GT(q.centroid.x, 640) << "counter-clockwise: bottom-right";
  EXPECT_GT(q.centroid.y, 360);
  img->fillOrigin = 2;  // from the top
  q = Build();
  EXPECT_LT(q.centroid.x, 640) << "from the top, counter-clockwise: top-left";
  EXPECT_LT(q.centroid.y, 360);
}

TEST_F(Images, FillIsClampedAndIgnoredWithoutAFillMethod) {
  img->SetFillAmount(1.7f);
  EXPECT_EQ(img->fillAmount, 1.0f);
  img->SetFillAmount(-2.0f);
  EXPECT_EQ(img->fillAmount, 0.0f);
  EXPECT_NEAR(Build().area, 10000, 0.5f) << "a plain image draws whole whatever its fill";
}

TEST_F(Images, ColourScaleAndVisibility) {
  img->color = {1, 0.5f, 0.25f, 0.5f};
  EXPECT_EQ(Build().color, img->color);
  rt->transform->SetLocalScale({0.5f, 0.5f, 1});
  // Both sides are halved, which leaves a quarter of 10000.
  EXPECT_NEAR(Build().area, 2500, 0.5f);
  rt->transform->SetLocalScale({1, 1, 1});
  rt->transform->SetLocalEulerAngles({0, 0, 45});
  Shape turned = Build();
  EXPECT_NEAR(turned.area, 10000, 0.5f);
  // Turned by 45 degrees, the square is as wide as its diagonal, about 141.42, while its area
  // stays the same.
  EXPECT_NEAR(turned.max.x - turned.min.x, 100 * std::sqrt(2.0f), 0.05f);

  world->Step(1.0 / 60);
  size_t shown = ui->DrawList().Triangles();
  EXPECT_GT(shown, 0u);
  img->SetEnabled(false);
  world->Step(1.0 / 60);
  // The plain image is one quad, so exactly two triangles disappear from the total.
  EXPECT_EQ(ui->DrawList().Triangles(), shown - 2) << "a disabled image draws nothing";
  // Enabled again so that the next drop can come only from the inactive object.
  img->SetEnabled(true);
  rt->gameObject->SetActive(false);
  world->Step(1.0 / 60);
  EXPECT_EQ(ui->DrawList().Triangles(), shown - 2) << "nor does one on a hidden object";
}

TEST_F(Images, PicturesComeFromPngsAndResourceNames) {
  // A 2x1 picture drawn with its own texture and whole UV range.
  const uint8_t px[8] = {255, 0, 0, 255, 0, 0, 255, 255};
  hw::Sprite* s = hw::Sprite::FromPixels("test/redblue", 2, 1, px);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(hw::Sprite::Find("test/redblue"), s);
  img->sprite = s;
  // A 2:1 picture in the 100 by 100 square keeps the full width and takes 50 of the height.
  img->preserveAspect = true;
  Shape sh = Build();
  EXPECT_NEAR(sh.max.x - sh.min.x, 100, 0.01f);
  EXPECT_NEAR(sh.max.y - sh.min.y, 50, 0.01f) << "kept at 2:1 inside the square";
  EXPECT_EQ(hw::Sprite::Load("no/such/picture"), nullptr);
  // Item icons by resource name, from the generated PNGs of the data folder.
  hw::Sprite* key = hw::Sprite::Resource("Icons/Key");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->size, glm::ivec2(64, 64));
  EXPECT_EQ(hw::Sprite::Resource("Icons/Key"), key) << "loaded once";
  EXPECT_EQ(hw::Sprite::Resource("Icons/NoSuchItemEver"), nullptr);
  // An item name from a save file cannot lead out of the data folder.
  for (const char* bad : {"Icons/../icons/Key", "../data/icons/Key", "/etc/passwd", "Icons/Key/..", ".."})
    EXPECT_EQ(hw::Sprite::Resource(bad), nullptr) << bad;
}

TEST_F(Images, NineSlicedPanelsKeepTheirCorners) {
  std::vector<uint8_t> px(16 * 16 * 4, 255);
  img->sprite = hw::Sprite::FromPixels("test/panel", 16, 16, px.data());
  // Four of the picture's 16 pixels are a quarter, hence the UV limit of 0.25 for a corner piece.
  img->sliceBorder = {4, 4, 4, 4};
  // Far from square, so a panel that was merely stretched would distort its corners.
  rt->sizeDelta = {200, 60};
  ui->UpdateLayout();
  hw::UIDrawList list;
  list.submit = false;
  list.Begin();
  img->Populate(list, *rt);
  const auto& v = list.PendingVertices();
  ASSERT_EQ(v.size(), 9u * 4u);
  glm::vec4 r = rt->ScreenRect();
  // The top-left corner piece: 4 x 4 pixels, the picture's first quarter in both directions.
  bool found = false;
  for (size_t q = 0; q < v.size(); q += 4) {
    // Taking the minimum and maximum of the four vertices makes the check independent of their
    // order in a quad.
    glm::vec2 mn = glm::min(glm::min(v[q].pos, v[q + 1].pos), glm::min(v[q + 2].pos, v[q + 3].pos));
    glm::vec2 mx = glm::max(glm::max(v[q].pos, v[q + 1].pos), glm::max(v[q + 2].pos, v[q + 3].pos));
    if (std::abs(mn.x - r.x) < 0.01f && std::abs(mn.y - r.y) < 0.01f) {
      found = true;
      EXPECT_NEAR(mx.x - mn.x, 4, 0.01f);
      EXPECT_NEAR(mx.y - mn.y, 4, 0.01f);
      for (int k = 0; k < 4; ++k) {
        EXPECT_LE(v[q + size_t(k)].uv.x, 0.25f + 1e-5f);
        EXPECT_LE(v[q + size_t(k)].uv.y, 0.25f + 1e-5f) << "the picture's top rows";
      }
    }
  }
  // Without this the test would pass with no piece at the corner, as the checks inside the loop
  // would not run.
  EXPECT_TRUE(found);
  img->sliceBorder = {0, 0, 0, 0};
  EXPECT_EQ(Build().vertices, 4u) << "a plain stretched picture without borders";
}

TEST(Gradients, AuthoredColourByValue) {
  // The charge ring's colour by progress: red, yellow at half, green when full.
  hw::Gradient g;
  g.colorKeys = {{0, {1, 0, 0}}, {0.5f, {1, 1, 0}}, {1, {0, 1, 0}}};
  g.alphaKeys = {{0, 1}, {1, 1}};
  EXPECT_EQ(g.Evaluate(0), glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(g.Evaluate(0.5f), glm::vec4(1, 1, 0, 1));
  // Halfway between the keys at 0.5 and 1, yellow blends into green: red is (1 + 0) / 2 = 0.5 and
  // green stays 1.
  glm::vec4 q = g.Evaluate(0.75f);
  EXPECT_NEAR(q.r, 0.5f, 1e-4f);
  EXPECT_NEAR(q.g, 1.0f, 1e-4f);
}

}  // namespace
