// The longest pop-up of each language, drawn by the engine itself (its UI text, font and
// renderer) into an offscreen HUD frame: the laid-out text stays inside the pop-up box and
// nothing of it is drawn outside. The frames are kept as popup_hud_<lang>.png in
// $HW_TEST_OUTPUT_DIR (default: <tmp>/hushwood-shots).
//
// The box is the HUD's pop-up line on the 1280 x 720 reference canvas: 880 x 132, 30 px text,
// at most three lines (the same box PopUpFitTest measures against).
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/text/PopUpTable.h"
#include "game/text/TextLanguages.h"
#include "TextTestUtil.h"

namespace {

constexpr int kW = 1280, kH = 720;
constexpr glm::vec2 kBox{880, 132};
constexpr float kFontPx = 30;
constexpr size_t kMaxLines = 3;

class PopUpHudShot : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    hw::Time::Reset();
    hw::WindowSettings ws;
    ws.width = kW;
    ws.height = kH;
    ws.hidden = true;
    ws.vsync = false;
    ASSERT_TRUE(window.Open(ws)) << window.Error();
    world = std::make_unique<hw::World>();
    world->CreateScene("Hud");
    world->AddModule<hw::AnimationSystem>();  // the animators, after the late updates
    world->AddModule<hw::UISystem>();
    renderer = world->AddModule<hw::Renderer>(&window);
    ASSERT_TRUE(renderer->Available());
    renderer->present = false;
    hw::GameObject* c = hw::GameObject::Create("HUD");
    c->AddComponent<hw::Canvas>()->referenceResolution = {kW, kH};
    c->AddComponent<hw::RectTransform>();
    hw::GameObject* panel = hw::GameObject::Create("PopUpPanel", c->transform);
    box = panel->AddComponent<hw::RectTransform>();
    box->anchorMin = box->anchorMax = {0.5f, 0};
    box->sizeDelta = kBox;
    box->anchoredPosition = {0, 184};
    panel->AddComponent<hw::Image>()->color = {0.05f, 0.05f, 0.08f, 1};
    hw::GameObject* label = hw::GameObject::Create("PopUpText", panel->transform);
    label->AddComponent<hw::RectTransform>()->Stretch();
    text = label->AddComponent<hw::Text>();
    text->fontSize = kFontPx;
    text->alignment = hw::TextAnchor::MiddleCenter;
    text->wrap = true;
  }
  void TearDown() override {
    world.reset();
    window.Close();
  }

  hw::Window window;
  std::unique_ptr<hw::World> world;
  hw::Renderer* renderer = nullptr;
  hw::RectTransform* box = nullptr;
  hw::Text* text = nullptr;
};

TEST_F(PopUpHudShot, LongestPopUpOfEachLanguageFitsItsBox) {
  std::vector<PopUp> table;
  ASSERT_TRUE(PopUpTable::ReadFile(table, std::string(HW_SOURCE_DATA_DIR) + "/XML/hints_multilanguage.xml").ok);
  hw::Font* font = hw::Font::Default();
  ASSERT_NE(font, nullptr);
  for (int lang = 0; lang < kLanguagesCount; ++lang) {
    SCOPED_TRACE(LanguageEnumName(lang));
    // The longest message as the engine lays it out: most lines, then the widest.
    hw::TextLayoutOptions opt;
    opt.pixelSize = int(kFontPx);
    opt.box = kBox;
    std::string longest;
    glm::vec2 longestExtent{0};
    size_t longestLines = 0;
    hw::TextLayout layout;
    for (const PopUp& p : table) {
      const std::string& s = p.displayedTexts[size_t(lang)].text;
      hw::LayoutText(*font, s, opt, layout);
      if (layout.lines.size() > longestLines ||
          (layout.lines.size() == longestLines && layout.extent.x > longestExtent.x)) {
        longest = s;
        longestLines = layout.lines.size();
        longestExtent = layout.extent;
      }
    }
    ASSERT_FALSE(longest.empty());

    text->SetText(longest);
    world->Step(1.0 / 60);
    const std::string png = hwtest::ShotPath("popup_hud_" + LanguageEnumName(lang) + ".png");
    ASSERT_TRUE(renderer->SaveScreenshot(png));
    std::printf("[ longest %s ] %zu lines, %.0f x %.0f px -> %s\n", LanguageEnumName(lang).c_str(), longestLines,
                double(longestExtent.x), double(longestExtent.y), png.c_str());

    // The layout the HUD drew: at most three lines, inside the box.
    const hw::TextLayout& drawn = text->Layout();
    EXPECT_LE(drawn.lines.size(), kMaxLines) << longest;
    EXPECT_LE(drawn.extent.x, kBox.x) << longest;
    EXPECT_LE(drawn.extent.y, kBox.y) << longest;
    for (const hw::PlacedGlyph& g : drawn.glyphs) {
      EXPECT_GE(g.min.x, 0.0f) << longest;
      EXPECT_GE(g.min.y, 0.0f) << longest;
      EXPECT_LE(g.max.x, kBox.x) << longest;
      EXPECT_LE(g.max.y, kBox.y) << longest;
    }

    // The picture: letters inside the box, nothing bright anywhere outside it.
    int w = 0, h = 0, n = 0;
    stbi_uc* data = stbi_load(png.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr) << png;
    const glm::vec4 r = box->ScreenRect();
    int inside = 0, outside = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const stbi_uc* p = data + (size_t(y) * size_t(w) + size_t(x)) * 4;
        if (p[0] + p[1] + p[2] <= 3 * 160) continue;
        const bool in = x >= r.x && x < r.x + r.z && y >= r.y && y < r.y + r.w;
        (in ? inside : outside)++;
      }
    stbi_image_free(data);
    EXPECT_GT(inside, 500) << "the letters show";
    EXPECT_EQ(outside, 0) << "nothing of the text is drawn outside its box";
  }
}

}  // namespace
