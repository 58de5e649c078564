// Texts: FreeType with DejaVu Sans, UTF-8, wrapping, alignment and the on-demand atlas.
#include <gtest/gtest.h>

#include <cmath>

#include "UITestUtil.h"
#include "engine/ui/Font.h"

namespace {

using hw::test::UIFixture;

// Follows text from UTF-8 bytes to code points, to wrapped and aligned lines, and to glyphs in the
// font's atlas. The default font is shared between tests and keeps the glyphs it has rasterised,
// so the atlas test compares counts before and after a change instead of expecting totals. Plain
// tests call the decoder and the layout function directly, while the fixture tests go through Text
// components and world steps. A font that can't be loaded throws here, which fails the calling
// test with the path in the message.
hw::Font& DefaultFont() {
  hw::Font* f = hw::Font::Default();
  if (!f) throw std::runtime_error("no default font at " + hw::Font::DefaultPath());
  return *f;
}

TEST(Fonts, DejaVuHasEveryLetterOfTheThreeLanguages) {
  hw::Font& f = DefaultFont();
  std::vector<uint32_t> cps;
  hw::DecodeUtf8(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
      "абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
      "ñÑáéíóúüÁÉÍÓÚÜ¿¡",
      cps);
  // Counted in code points, not bytes: 26 Latin and 33 Russian letters in two cases, and 16
  // Spanish characters. A wrong count means the decoding went wrong, before any glyph is blamed.
  EXPECT_EQ(cps.size(), 52u + 66u + 16u);
  for (uint32_t cp : cps) EXPECT_TRUE(f.HasGlyph(cp)) << "U+" << std::hex << cp;
}

TEST(Fonts, Utf8DecodingReplacesBrokenBytes) {
  struct Case {
    const char* bytes;
    // Each bad byte becomes its own U+FFFD, so the three-byte surrogate gives three. The literal
    // with \xff is split in two because b is a hex digit and would otherwise be read as part of
    // the escape.
    std::vector<uint32_t> want;
  } cases[] = {
      {"ё", {0x451}},
      {"¿й?", {0xBF, 0x439, '?'}},
      {"a\xff" "b", {'a', 0xFFFD, 'b'}},
      {"\xc0\xaf", {0xFFFD, 0xFFFD}},       // overlong '/'
      {"\xd1", {0xFFFD}},                   // cut short
      {"\xed\xa0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // a surrogate
  };
  // Reused for all cases on purpose: the comparison holds only if decoding replaces the old
  // contents instead of appending.
  std::vector<uint32_t> got;
  for (const Case& k : cases) {
    hw::DecodeUtf8(k.bytes, got);
    EXPECT_EQ(got, k.want) << k.bytes;
  }
}

struct WrapCase {
  const char* lang;
  const char* text;
  const char* mustShow;  // letters that must be placed
};

class Wrapping : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrapping, BreaksBetweenWordsInsideTheBox) {
  const WrapCase& k = GetParam();
  hw::Font& f = DefaultFont();
  hw::TextLayoutOptions opt;
  opt.pixelSize = 20;
  opt.box = {220, 400};
  hw::TextLayout lay;
  hw::LayoutText(f, k.text, opt, lay);
  EXPECT_GE(lay.lines.size(), 3u) << "wrapped";
  std::string joined;
  // The line breaks are undone with one space each, so the result equals the input only if a break
  // swallows exactly the space it happens at.
  for (auto& l : lay.lines) joined += (joined.empty() ? "" : " ") + l;
  EXPECT_EQ(joined, k.text) << "broken only at spaces, nothing lost";
  for (auto& g : lay.glyphs) {
    // Ink may start slightly left of the pen position, hence the slack; the extent below gets
    // none.
    EXPECT_GE(g.min.x, -2.0f);
    EXPECT_LE(g.max.x, opt.box.x + 1.0f) << "U+" << std::hex << g.codepoint << " sticks out";
  }
  EXPECT_LE(lay.extent.x, opt.box.x);
  // Lines go down the box, one line height apart.
  float lh = f.Metrics(20).lineHeight;
  // The height counts whole lines, not ink: three lines are three line heights, whatever letters
  // they hold.
  EXPECT_NEAR(lay.extent.y, lh * float(lay.lines.size()), 0.01f);
  std::vector<uint32_t> need;
  hw::DecodeUtf8(k.mustShow, need);
  for (uint32_t cp : need) {
    bool found = false;
    // A glyph with an empty bitmap doesn't count as shown, even if its code point was placed.
    for (auto& g : lay.glyphs) found |= g.codepoint == cp && g.glyph->size.x > 0;
    EXPECT_TRUE(found) << "U+" << std::hex << cp;
  }
  // Unwrapped it is one line, wider than the box.
  opt.wrap = false;
  // The same layout object is filled again, so the earlier lines must be gone for the count to be
  // 1.
  hw::LayoutText(f, k.text, opt, lay);
  EXPECT_EQ(lay.lines.size(), 1u);
  EXPECT_GT(lay.extent.x, opt.box.x);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, Wrapping,
    ::testing::Values(WrapCase{"ru", "Съешь же ещё этих мягких французских булок, да выпей йоду", "ёйщС"},
                      WrapCase{"es", "¿Dónde está el niño? ¡Mañana será otro día, señor!", "¿¡ñáóí"},
                      WrapCase{"en", "The quick brown fox jumps over the lazy dog", "Tqz"}),
    [](const auto& info) { return std::string(info.param.lang); });

TEST(TextLayout, LongWordsNewlinesAndAlignment) {
  hw::Font& f = DefaultFont();
  hw::TextLayoutOptions opt;
  opt.pixelSize = 16;
  opt.box = {60, 200};
  hw::TextLayout lay;
  hw::LayoutText(f, "Достопримечательность", opt, lay);
  EXPECT_GE(lay.lines.size(), 2u) << "a word wider than the box is split";
  for (auto& g : lay.glyphs) EXPECT_LE(g.max.x, 61.0f);

  opt.box = {400, 200};
  // Two newlines in a row keep an empty line between them, which makes four lines with index 2
  // empty.
  hw::LayoutText(f, "uno\ndos\n\ntres", opt, lay);
  ASSERT_EQ(lay.lines.size(), 4u);
  EXPECT_EQ(lay.lines[1], "dos");
  EXPECT_EQ(lay.lines[2], "");

  opt.alignment = hw::TextAnchor::MiddleCenter;
  hw::LayoutText(f, "Hola", opt, lay);
  // Starts inside out, so that the first glyph replaces both corners.
  glm::vec2 mn(1e9f), mx(-1e9f);
  for (auto& g : lay.glyphs) {
    mn = glm::min(mn, g.min);
    mx = glm::max(mx, g.max);
  }
  EXPECT_NEAR((mn.x + mx.x) / 2, 200, 2.0f);
  // The line is centred by its height, not by its ink. "Hola" has nothing below the baseline, so
  // its ink sits off the middle and needs a wider tolerance than across.
  EXPECT_NEAR((mn.y + mx.y) / 2, 100, 6.0f);
  opt.alignment = hw::TextAnchor::LowerRight;
  hw::LayoutText(f, "Hola", opt, lay);
  float right = -1e9f;
  for (auto& g : lay.glyphs) right = std::max(right, g.max.x);
  EXPECT_NEAR(right, 400, 2.0f);
}

TEST(Fonts, AnotherFontCanBeNamedAndAMissingOneIsSafe) {
  // The path is shared by the whole process. Tests that run later need the default font, so the
  // end of this test checks that both the path and the font are back.
  std::string before = hw::Font::DefaultPath();
  hw::Font::SetDefaultPath("/no/such/font.ttf");
  EXPECT_EQ(hw::Font::DefaultPath(), "/no/such/font.ttf");
  EXPECT_EQ(hw::Font::Default(), nullptr);
  hw::Font::SetDefaultPath("");
  EXPECT_EQ(hw::Font::DefaultPath(), before);
  EXPECT_NE(hw::Font::Default(), nullptr);
}

class Texts : public UIFixture {};

TEST_F(Texts, ChangingOneTextAddsOnlyItsNewGlyphs) {
  hw::Font& f = DefaultFont();
  auto make = [&](const char* name, const char* s, float y) {
    hw::RectTransform* rt = Element(name, {0, 1}, {0, 1}, {0, 1}, {600, 40}, {10, y});
    auto* t = rt->gameObject->AddComponent<hw::Text>();
    t->text = s;
    t->fontSize = 31;  // a size no other test uses, so every glyph starts new here
    return t;
  };
  hw::Text* time = make("TimeText", "12:30", -10);
  hw::Text* pop = make("PopUpText", "Найди ключ", -60);
  world->Step(1.0 / 60);
  // Taken after the first step, when both texts have their glyphs, so that the differences below
  // come from the changed text alone.
  uint64_t timeLayouts = time->LayoutCount();
  size_t glyphs = f.GlyphCount();
  uint64_t uploads = f.AtlasUploads();
  size_t quads = 0;
  for (auto& g : pop->Layout().glyphs) quads += g.glyph->size.x > 0;
  EXPECT_EQ(quads, 9u) << "nine letters, the space draws nothing";

  pop->text = "Найди ёлку";  // new letters: ё and у; the others are already in the atlas
  // Assigning the field is enough; the step notices the change and lays the text out again.
  world->Step(1.0 / 60);
  EXPECT_EQ(f.GlyphCount(), glyphs + 2);
  EXPECT_EQ(f.AtlasUploads(), uploads + 2) << "only the new glyphs' regions were uploaded";
  EXPECT_EQ(time->LayoutCount(), timeLayouts) << "the other text was not laid out again";

  world->Step(1.0 / 60);
  // One layout from the first step and one from the new words; this third step adds none.
  EXPECT_EQ(pop->LayoutCount(), 2u) << "an unchanged text keeps its layout";
  EXPECT_EQ(f.AtlasUploads(), uploads + 2);
}

TEST_F(Texts, GlyphsAreRasterisedAtTheScreenSize) {
  hw::RectTransform* rt = Element("T", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 60}, {0, 0});
  auto* t = rt->gameObject->AddComponent<hw::Text>();
  t->text = "Ñ";
  t->fontSize = 20;
  world->Step(1.0 / 60);
  int small = t->Layout().glyphs.at(0).glyph->size.y;
  // The font size stays 20 units, but at scale 2 the glyph has to be drawn for 40 pixels, not
  // stretched from the smaller one.
  SetScreen(2560, 1440);  // canvas scale 2
  world->Step(1.0 / 60);
  int big = t->Layout().glyphs.at(0).glyph->size.y;
  // Bitmap heights are whole pixels, so doubling is exact only to within rounding.
  EXPECT_NEAR(float(big), 2.0f * float(small), 2.0f);
}

}  // namespace
