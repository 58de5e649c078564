// An offscreen frame of a sample HUD with texts in English, Russian and Spanish, saved as a PNG.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <filesystem>

#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "support/OffscreenWindow.h"

namespace {

// Draws a small HUD into an offscreen window, saves the frame as a PNG and reads it back, so the
// checks are made on real pixels. Rect and Label build the pieces under one canvas, and each
// piece's ScreenRect then tells where in the picture to look.
class HudRender : public ::testing::Test, protected hw::test::OffscreenWindow {
 protected:
  // Half the canvas reference in both directions, so a canvas that scales with the screen gets a
  // factor of 0.5 whichever side it matches.
  static constexpr int kW = 640, kH = 360;
  void SetUp() override {
    // A failed assertion here keeps the test body from running, while TearDown still closes the
    // window.
    ASSERT_TRUE(Open({kW, kH, "Hud", true})) << Error();
    hw::GameObject* c = hw::GameObject::Create("HUD");
    c->AddComponent<hw::Canvas>()->referenceResolution = {1280, 720};
    c->AddComponent<hw::RectTransform>();
    canvas = c->transform;
  }
  void TearDown() override { Close(); }
  // Both anchors are the same point, so size is the element's actual size in canvas units and not
  // an addition to a stretched one.
  hw::RectTransform* Rect(const char* name, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos) {
    auto* g = hw::GameObject::Create(name, canvas);
    auto* rt = g->AddComponent<hw::RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->sizeDelta = size;
    rt->anchoredPosition = pos;
    return rt;
  }
  // Anchored at the top centre. Canvas y runs upwards, so a negative y in pos moves the line down
  // from the top edge.
  hw::Text* Label(const char* name, const char* s, glm::vec2 pos) {
    hw::RectTransform* rt = Rect(name, {0.5f, 1}, {1000, 60}, pos);
    auto* t = rt->gameObject->AddComponent<hw::Text>();
    t->text = s;
    t->fontSize = 40;
    t->alignment = hw::TextAnchor::MiddleCenter;
    return t;
  }
  // Counts pixels whose three colour channels average above 160, ignoring alpha. The rectangle
  // holds x, y, width and height in pixels and must lie inside the picture, since the reads are
  // not bounds-checked.
  int BrightIn(const std::vector<uint8_t>& px, int w, glm::vec4 r) const {
    int n = 0;
    for (int y = int(r.y); y < int(r.y + r.w); ++y)
      for (int x = int(r.x); x < int(r.x + r.z); ++x) {
        // Rows are packed with four bytes a pixel: in a picture 640 wide, x 2 and y 1 give (640 +
        // 2) * 4 = 2568.
        const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        n += (p[0] + p[1] + p[2]) > 3 * 160;
      }
    return n;
  }

  hw::Transform* canvas = nullptr;
};

TEST_F(HudRender, SampleHudWithThreeLanguagesIsDrawn) {
  // The HUD's pieces: a stamina bar, the charge ring, a button, and three text lines.
  hw::RectTransform* bar = Rect("Stamina", {0, 0}, {300, 24}, {200, 60});
  auto* barImg = bar->gameObject->AddComponent<hw::Image>();
  barImg->color = {0.1f, 0.9f, 0.2f, 1};
  barImg->fillMethod = hw::FillMethod::Horizontal;
  barImg->fillAmount = 0.5f;
  hw::RectTransform* ring = Rect("Circle", {1, 0}, {120, 120}, {-120, 120});
  auto* ringImg = ring->gameObject->AddComponent<hw::Image>();
  ringImg->color = {1, 0.8f, 0.1f, 1};
  ringImg->fillMethod = hw::FillMethod::Radial360;
  ringImg->fillAmount = 0.75f;
  hw::RectTransform* btn = Rect("Jump_Button", {1, 0}, {140, 140}, {-320, 120});
  btn->gameObject->AddComponent<hw::Image>()->color = {0.3f, 0.5f, 1, 0.8f};
  btn->gameObject->AddComponent<hw::Button>();
  hw::RectTransform* jump = Rect("Jump_Picture", {0, 0}, {256, 256}, {600, 200});
  jump->gameObject->AddComponent<hw::Image>()->sprite = hw::Sprite::Load("icons/hud/Jump.png");
  ASSERT_NE(jump->GetComponent<hw::Image>()->sprite, nullptr);
  // The three lines need plain Latin, Cyrillic and accented letters with inverted marks.
  hw::Text* en = Label("English", "Find the key to the basement", {0, -60});
  hw::Text* ru = Label("Russian", "Найди ключ от подвала, ёжик", {0, -140});
  hw::Text* es = Label("Spanish", "¿Dónde está la llave? ¡Mañana!", {0, -220});

  world->Step(1.0 / 60);
  // Kept after the run for a look: <temp>/hushwood_ui_hud_sample.png.
  std::string png = (std::filesystem::path(::testing::TempDir()) / "hushwood_ui_hud_sample.png").string();
  ASSERT_TRUE(renderer->SaveScreenshot(png));
  int w = 0, h = 0, n = 0;
  // Asking for four channels gives the same pixel stride whatever the PNG itself stores.
  stbi_uc* data = stbi_load(png.c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr) << png;
  // Copied at once so the loader's buffer can be freed before a later assertion returns early.
  std::vector<uint8_t> px(data, data + size_t(w) * size_t(h) * 4);
  stbi_image_free(data);
  // The rectangles are in screen pixels and index this picture directly, so the widths must agree.
  ASSERT_EQ(w, hw::Screen::width);

  for (hw::Text* t : {en, ru, es}) {
    glm::vec4 r = t->GetComponent<hw::RectTransform>()->ScreenRect();
    int bright = BrightIn(px, w, r);
    EXPECT_GT(bright, 300) << t->gameObject->name << ": its letters show";
    // At half scale a label is 500 by 30 pixels, so fewer than 7500 may be bright. Solid boxes in
    // place of letters would exceed that.
    EXPECT_LT(bright, int(r.z * r.w) / 2) << t->gameObject->name << ": letters, not a filled box";
  }
  // Between the text lines there is only the background.
  glm::vec4 enR = en->GetComponent<hw::RectTransform>()->ScreenRect();
  // Four rows, starting two pixels below the English line so that its rounded edge is not counted.
  glm::vec4 gap(enR.x, enR.y + enR.w + 2, enR.z, 4);
  EXPECT_EQ(BrightIn(px, w, gap), 0);
  // The stamina bar is green only over its filled half.
  glm::vec4 b = bar->ScreenRect();
  // Wide limits on green and red, so small differences in blending do not matter.
  auto green = [&](float x, float y) {
    const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return p[1] > 150 && p[0] < 100;
  };
  // A quarter and three quarters along the bar lie well to either side of the fill's end at one
  // half.
  EXPECT_TRUE(green(b.x + b.z * 0.25f, b.y + b.w / 2));
  EXPECT_FALSE(green(b.x + b.z * 0.75f, b.y + b.w / 2));
  // The picture is upright: the arrow's head is at the top, its wings beside the head only.
  glm::vec4 j = jump->ScreenRect();
  // Takes fractions of the picture's rectangle from its top-left corner, so the sample points do
  // not depend on the screen size.
  auto white = [&](float fx, float fy) {
    const uint8_t* p = &px[(size_t(j.y + j.w * fy) * size_t(w) + size_t(j.x + j.z * fx)) * 4];
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
  };
  EXPECT_TRUE(white(0.5f, 0.3f)) << "the head";
  EXPECT_TRUE(white(0.32f, 0.46f)) << "a wing";
  EXPECT_FALSE(white(0.32f, 0.62f)) << "beside the stem";
  EXPECT_TRUE(white(0.5f, 0.66f)) << "the stem";
  EXPECT_GT(ui->DrawList().Triangles(), 50u);
  EXPECT_LE(ui->DrawList().Submissions(), 4u) << "colours and texts share the glyph atlas";
}

}  // namespace
