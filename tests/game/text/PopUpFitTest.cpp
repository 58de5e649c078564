// Every pop-up fits the HUD's pop-up line on a phone, in every language. The line is
// laid out with the game's UI font (DejaVu Sans) in the HUD's reference box; the longest
// message of each language is drawn into an offscreen HUD frame and saved as
// popup_fit_<lang>.png, to look at, in $HW_TEST_OUTPUT_DIR (default: <tmp>/hushwood-shots).
//
// The reference box is what the HUD's "PopUpText" must offer at least: 880 x 132 px of a
// 1280 x 720 reference canvas, 30 px text, three lines.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/File.h"
#include "game/text/LocalizationXml.h"
#include "engine/formats/Xml.h"
#include "game/text/PopUpTable.h"
#include "game/text/TextLanguages.h"
#include "TextTestUtil.h"

namespace {

using hwtest::Decode;
using hwtest::ShotPath;

// Measures wrapped pop-up texts with stb_truetype, without the engine's own text layout, so the
// result depends only on the font file and the constants below. Font loads the file once per test,
// and its measuring and drawing methods are valid only after Load has succeeded, which the fixture
// asserts. Texts come from the XML tables as UTF-8 and are decoded to code points, wrapped,
// checked against the box and, for the longest of each language, drawn into a picture. Width and
// Draw add the same advances and kerning, so the picture matches the measured lines.
constexpr int kCanvasW = 1280, kCanvasH = 720;
constexpr int kBoxW = 880, kBoxH = 132, kBoxX = (kCanvasW - kBoxW) / 2, kBoxY = 470;
// The padding applies on both sides: text may use 880 - 2 * 20 = 840 px of width and 132 - 2 * 12
// = 108 px of height, which leaves at most 36 px for each of three lines.
constexpr int kPadX = 20, kPadY = 12;
constexpr float kFontPx = 30.0f;
constexpr int kMaxLines = 3;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// info_ keeps a pointer into the bytes held by data_. The bytes must stay unchanged and in place
// while the font is used, and a copied Font would still read the bytes of its source.
class Font {
 public:
  bool Load() {
    std::optional<std::string> bytes = hw::File::ReadAll(kFont);
    if (!bytes) return false;
    // The bytes move into the member before any pointer is taken, because stb_truetype does not
    // copy them.
    data_ = std::move(*bytes);
    auto* p = reinterpret_cast<const unsigned char*>(data_.data());
    if (!stbtt_InitFont(&info_, p, stbtt_GetFontOffsetForIndex(p, 0))) return false;
    scale_ = stbtt_ScaleForPixelHeight(&info_, kFontPx);
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&info_, &ascent, &descent, &gap);
    ascent_ = float(ascent) * scale_;
    // descent is negative in stb_truetype (below the baseline), so subtracting it adds its depth.
    // kFontPx covers ascent to descent only; the line gap comes on top.
    lineHeight_ = float(ascent - descent + gap) * scale_;
    return true;
  }
  // Glyph index 0 means the font has no glyph for the code point.
  bool Has(char32_t c) const { return stbtt_FindGlyphIndex(&info_, int(c)) != 0; }
  float Width(const std::u32string& s) const {
    float w = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      int adv, lsb;
      stbtt_GetCodepointHMetrics(&info_, int(s[i]), &adv, &lsb);
      w += float(adv) * scale_;
      // Kerning belongs to a pair, so the last character adds only its advance.
      if (i + 1 < s.size()) w += float(stbtt_GetCodepointKernAdvance(&info_, int(s[i]), int(s[i + 1]))) * scale_;
    }
    return w;
  }
  // Greedy word wrap, as a UI text with wrapping does.
  std::vector<std::u32string> Wrap(const std::u32string& text, float width) const {
    // Only U' ' separates words; a newline would stay inside its word. Runs of spaces collapse to
    // one, and empty text gives no lines at all.
    std::vector<std::u32string> lines;
    std::u32string line, word;
    auto flushWord = [&] {
      if (word.empty()) return;
      std::u32string tryLine = line.empty() ? word : line + U" " + word;
      // The first word of a line is taken without a width check, so a word wider than the box
      // stays whole on its own line. The caller's width check on each line is what catches it.
      if (!line.empty() && Width(tryLine) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = tryLine;
      }
      word.clear();
    };
    for (char32_t c : text) {
      if (c == U' ') flushWord();
      else word.push_back(c);
    }
    // The last word has no space after it, so it must be flushed here or it would be lost.
    flushWord();
    if (!line.empty()) lines.push_back(line);
    return lines;
  }
  void Draw(std::vector<unsigned char>& rgb, const std::u32string& s, float x, float baseline) const {
    for (size_t i = 0; i < s.size(); ++i) {
      int x0, y0, x1, y1;
      // The bitmap box is relative to the pen position on the baseline; y0 is negative for the
      // parts above it.
      stbtt_GetCodepointBitmapBox(&info_, int(s[i]), scale_, scale_, &x0, &y0, &x1, &y1);
      const int w = x1 - x0, h = y1 - y0;
      // A space has an empty box: nothing is drawn, but the advance below still moves the pen.
      if (w > 0 && h > 0) {
        std::vector<unsigned char> glyph(size_t(w * h));
        stbtt_MakeCodepointBitmap(&info_, glyph.data(), w, h, w, scale_, scale_, int(s[i]));
        for (int gy = 0; gy < h; ++gy)
          for (int gx = 0; gx < w; ++gx) {
            const int px = int(std::lround(x)) + x0 + gx, py = int(std::lround(baseline)) + y0 + gy;
            // Pixels beyond the canvas are skipped, since the index below would otherwise land in
            // another row or outside the buffer.
            if (px < 0 || py < 0 || px >= kCanvasW || py >= kCanvasH) continue;
            const float a = glyph[size_t(gy * w + gx)] / 255.0f;
            for (int ch = 0; ch < 3; ++ch) {
              unsigned char& dst = rgb[size_t((py * kCanvasW + px) * 3 + ch)];
              // Blends white over the background by glyph coverage: 0 keeps the old value, 1 gives
              // 255.
              dst = static_cast<unsigned char>(dst * (1 - a) + 255 * a);
            }
          }
      }
      int adv, lsb;
      stbtt_GetCodepointHMetrics(&info_, int(s[i]), &adv, &lsb);
      x += float(adv) * scale_;
      if (i + 1 < s.size()) x += float(stbtt_GetCodepointKernAdvance(&info_, int(s[i]), int(s[i + 1]))) * scale_;
    }
  }
  float Ascent() const { return ascent_; }
  float LineHeight() const { return lineHeight_; }

 private:
  std::string data_;
  stbtt_fontinfo info_{};
  float scale_ = 1, ascent_ = 0, lineHeight_ = 0;
};

// An offscreen HUD frame: a dusky scene, the pop-up box, the text centred in it.
bool SaveHudShot(const Font& font, const std::vector<std::u32string>& lines, const std::string& path) {
  std::vector<unsigned char> rgb(size_t(kCanvasW * kCanvasH * 3));
  for (int y = 0; y < kCanvasH; ++y)
    for (int x = 0; x < kCanvasW; ++x) {
      unsigned char* p = &rgb[size_t((y * kCanvasW + x) * 3)];
      p[0] = static_cast<unsigned char>(40 + y * 40 / kCanvasH);
      p[1] = static_cast<unsigned char>(60 + y * 50 / kCanvasH);
      p[2] = static_cast<unsigned char>(50 + x * 30 / kCanvasW);
    }
  for (int y = kBoxY; y < kBoxY + kBoxH; ++y)
    for (int x = kBoxX; x < kBoxX + kBoxW; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        unsigned char& d = rgb[size_t((y * kCanvasW + x) * 3 + ch)];
        d = static_cast<unsigned char>(d * 0.35f);
      }
  // Centres the block of lines vertically. Three lines of 35 px, for example, would start at 470 +
  // (132 - 105) / 2 = 483.5.
  const float top = kBoxY + (kBoxH - font.LineHeight() * float(lines.size())) / 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    const float x = kBoxX + (kBoxW - font.Width(lines[i])) / 2;
    font.Draw(rgb, lines[i], x, top + font.Ascent() + font.LineHeight() * float(i));
  }
  return stbi_write_png(path.c_str(), kCanvasW, kCanvasH, 3, rgb.data(), kCanvasW * 3) != 0;
}

class PopUpFit : public hwtest::TextFixture {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp keeps the test body from running, so no test measures with an
    // unloaded font.
    hwtest::TextFixture::SetUp();
    ASSERT_TRUE(font.Load()) << "the UI font " << kFont << " (fonts-dejavu-core) is needed";
  }
  Font font;
};

TEST_F(PopUpFit, BoxHoldsThreeLinesOfTheUiFont) {
  EXPECT_LE(font.LineHeight() * kMaxLines, float(kBoxH - 2 * kPadY));
}

TEST_F(PopUpFit, EveryPopUpFitsItsBoxAndTheLongestOfEachLanguageIsShot) {
  std::vector<PopUp> table;
  ASSERT_TRUE(PopUpTable::ReadFile(table, DataXml("hints_multilanguage.xml")).ok);
  for (int lang = 0; lang < kLanguagesCount; ++lang) {
    const PopUp* longest = nullptr;
    size_t longestLines = 0;
    float longestWidth = 0;
    for (const PopUp& p : table) {
      const std::u32string text = Decode(p.displayedTexts[size_t(lang)].text);
      auto lines = font.Wrap(text, kBoxW - 2 * kPadX);
      EXPECT_LE(lines.size(), size_t(kMaxLines)) << p.name << " [" << LanguageEnumName(lang) << "]";
      for (auto& l : lines) EXPECT_LE(font.Width(l), float(kBoxW - 2 * kPadX)) << p.name;
      const float width = font.Width(text);
      // Line count decides first and unwrapped width breaks ties; on a full tie the earlier entry
      // stays. An empty text has 0 lines and 0 width and can never win, so a language with only
      // empty texts leaves longest null.
      if (lines.size() > longestLines || (lines.size() == longestLines && width > longestWidth)) {
        longest = &p;
        longestLines = lines.size();
        longestWidth = width;
      }
    }
    ASSERT_NE(longest, nullptr);
    auto lines = font.Wrap(Decode(longest->displayedTexts[size_t(lang)].text), kBoxW - 2 * kPadX);
    const std::string shot = ShotPath("popup_fit_" + LanguageEnumName(lang) + ".png");
    EXPECT_TRUE(SaveHudShot(font, lines, shot)) << shot;
    std::printf("[ longest %s ] %s: %zu lines, %.0f px of text -> %s\n", LanguageEnumName(lang).c_str(),
                longest->name.c_str(), lines.size(), double(longestWidth), shot.c_str());
  }
}

TEST_F(PopUpFit, TheUiFontHasEveryLetterOfEveryAuthoredText) {
  std::vector<std::string> texts;
  for (const char* file : {"hints_multilanguage.xml", "Menu/menu_hints_multilanguage.xml"}) {
    std::vector<PopUp> table;
    ASSERT_TRUE(PopUpTable::ReadFile(table, DataXml(file)).ok);
    for (const PopUp& p : table)
      for (const DisplayedText& t : p.displayedTexts) texts.push_back(t.text);
  }
  hw::XmlDocument doc;
  ASSERT_TRUE(doc.LoadFile(DataXml("texts_multilanguage.xml")));
  for (const hw::XmlElement& r : doc.Select(LocalizationXml::kListPath))
    for (const hw::XmlElement& l : r.Select(LocalizationXml::kTextsPath)) texts.push_back(l.Text());
  // Guards against tables that load but yield few texts, in which case the glyph loop would pass
  // having checked almost nothing.
  ASSERT_GT(texts.size(), 300u);
  for (const std::string& t : texts)
    for (char32_t c : Decode(t)) EXPECT_TRUE(font.Has(c)) << "no glyph U+" << std::hex << uint32_t(c) << " in: " << t;
}

}  // namespace
