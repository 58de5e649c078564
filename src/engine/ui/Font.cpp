/*
 * Loads fonts through FreeType, packs their rendered glyphs into texture pages and lays out UTF-8
 * text as placed glyphs. Load opens a font once per path and keeps it in a shared table; GetGlyph
 * renders a character on first use, finds room for it with Place and uploads it. LayoutText
 * decodes the text, splits it into lines using the font's advances and kerning, then positions
 * each glyph inside the box. A face has one current pixel size, so the methods that read scaled
 * values call SetSize first.
 */
#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "engine/render/Draw2D.h"
#include "engine/storage/File.h"
#include "engine/system/Log.h"

namespace hw {

namespace {

FT_Library Library() {
  // Started on first use and only once; a failure is remembered as null, which makes each later
  // Open return false.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) {
      LogError("UI: FreeType failed to start");
      l = nullptr;
    }
    return l;
  }();
  return lib;
}

std::map<std::string, std::unique_ptr<Font>>& Fonts() {
  static std::map<std::string, std::unique_ptr<Font>> f;
  return f;
}

std::string& DefaultOverride() {
  static std::string s;
  return s;
}

// Empty pixels kept between neighbours on a page, so that filtered sampling at a glyph's edge does
// not pick up the next one.
constexpr int kPad = 1;
constexpr uint32_t kReplacement = 0xFFFD;
constexpr size_t kMaxFontBytes = size_t(64) << 20;  // far past any font a phone ships

FT_Face Face(void* f) { return static_cast<FT_Face>(f); }

}  // namespace

Font::~Font() {
  // The face reads from bytes_, so it is closed here in the destructor body, before the members
  // are destroyed.
  if (face_) FT_Done_Face(Face(face_));
}

// The default font is resolved once (the lookup touches the disk) and again after a change.
namespace {
Font* gDefault = nullptr;
bool gDefaultResolved = false;
}  // namespace

void Font::SetDefaultPath(const std::string& path) {
  DefaultOverride() = path;
  // Only marks the choice as stale; the next Default() does the loading. The former default stays
  // in the table, so pointers to it remain valid.
  gDefaultResolved = false;
}

std::string Font::DefaultPath() {
  if (!DefaultOverride().empty()) return DefaultOverride();
  if (const char* env = std::getenv("HUSHWOOD_FONT"); env && *env) return env;
  static const char* const kCandidates[] = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/TTF/DejaVuSans.ttf",
      "/usr/share/fonts/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",
      "/usr/local/share/fonts/DejaVuSans.ttf",
  };
  // With an error code, exists() reports a failed check as false instead of throwing, and the
  // search moves on.
  std::error_code ec;
  for (const char* c : kCandidates)
    if (std::filesystem::exists(c, ec)) return c;
  // With no candidate on disk the first is still returned, so that Load fails on a real path and
  // names it in its warning.
  return kCandidates[0];
}

Font* Font::Default() {
  if (!gDefaultResolved) {
    gDefault = Load(DefaultPath());
    gDefaultResolved = true;
  }
  return gDefault;
}

Font* Font::Load(const std::string& path) {
  auto& fonts = Fonts();
  if (auto it = fonts.find(path); it != fonts.end()) return it->second.get();
  std::unique_ptr<Font> f(new Font());
  if (!f->Open(path)) {
    LogWarning("UI: cannot open font '" + path + "'; texts will not show (set HUSHWOOD_FONT)");
    f.reset();
  }
  Font* raw = f.get();
  // A failed load is stored too, as null: later calls for the same path return null without
  // touching the disk or warning again.
  fonts.emplace(path, std::move(f));
  return raw;
}

bool Font::Open(const std::string& path) {
  FT_Library lib = Library();
  if (!lib) return false;
  // The bytes come through the data reader, so a font packaged with a phone's app loads.
  std::optional<std::string> bytes = File::ReadData(path, kMaxFontBytes);
  if (!bytes || bytes->empty()) return false;
  // FreeType does not copy a memory font, so the bytes move into the member before the face is
  // made and must stay unchanged while the face lives.
  bytes_ = std::move(*bytes);
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes_.data()), FT_Long(bytes_.size()), 0, &face) != 0) {
    bytes_.clear();
    return false;
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  face_ = face;
  path_ = path;
  hasKerning_ = FT_HAS_KERNING(face);
  return true;
}

void Font::SetSize(int px) {
  // Metrics, kerning and glyphs of several sizes share the face, so the last size is remembered to
  // skip needless changes.
  if (px == currentSize_) return;
  FT_Set_Pixel_Sizes(Face(face_), 0, FT_UInt(px));
  currentSize_ = px;
}

FontMetrics Font::Metrics(int px) {
  px = std::max(px, 1);
  if (auto it = metrics_.find(px); it != metrics_.end()) return it->second;
  SetSize(px);
  const FT_Size_Metrics& m = Face(face_)->size->metrics;
  // FreeType gives these in 1/64 pixel, so an ascender of 1216 becomes 19 pixels. The descender is
  // normally negative, as it lies below the baseline.
  FontMetrics fm{float(m.ascender) / 64.0f, float(m.descender) / 64.0f, float(m.height) / 64.0f};
  metrics_[px] = fm;
  return fm;
}

bool Font::HasGlyph(uint32_t cp) { return FT_Get_Char_Index(Face(face_), cp) != 0; }

float Font::Kerning(uint32_t left, uint32_t right, int px) {
  if (!hasKerning_) return 0.0f;
  FT_Face face = Face(face_);
  FT_UInt l = FT_Get_Char_Index(face, left), r = FT_Get_Char_Index(face, right);
  // Index 0 means the font lacks the character, and the missing-glyph shape has no meaningful pair
  // spacing.
  if (!l || !r) return 0.0f;
  SetSize(std::max(px, 1));
  FT_Vector d{};
  if (FT_Get_Kerning(face, l, r, FT_KERNING_DEFAULT, &d) != 0) return 0.0f;
  return float(d.x) / 64.0f;
}

void Font::NewPage() {
  Page p;
  p.texture = Draw2D::CreateTexture(kPageSize, kPageSize, nullptr);
  // Glyphs fill a page in shelves, which are rows from left to right: shelfY is the top of the
  // current row, cursorX its next free column and shelfH its tallest glyph so far.
  p.shelfY = kPad;
  p.cursorX = kPad;
  if (pages_.empty()) {
    // The white block for plain colours sits at the top-left of the first page.
    uint8_t white[4 * 4 * 4];
    std::fill(std::begin(white), std::end(white), uint8_t(255));
    Draw2D::UpdateTexture(p.texture, 0, 0, 4, 4, white);
    // The first row starts beside the 4x4 block, at x = 5, and already counts as 4 high, so the
    // row after it cannot overlap the white pixels.
    p.cursorX = 4 + kPad;
    p.shelfH = 4;
    p.shelfY = 0;
  }
  pages_.push_back(p);
}

uint32_t Font::WhiteTexture() {
  if (pages_.empty()) NewPage();
  return pages_[0].texture;
}

// The middle of the 4x4 white block, two pixels in from each edge, so filtering reads only white.
glm::vec2 Font::WhiteUv() const { return glm::vec2(2.0f / kPageSize); }

bool Font::Place(int w, int h, size_t& page, glm::ivec2& at) {
  // A picture that would not fit an empty page is refused here; otherwise the second pass below,
  // on a fresh page, has room for it.
  if (w + 2 * kPad > kPageSize || h + 2 * kPad > kPageSize) return false;
  if (pages_.empty()) NewPage();
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Only the last page is filled. It is fetched again on each pass because NewPage adds another
    // behind it.
    Page& p = pages_.back();
    if (p.cursorX + w + kPad > kPageSize) {  // next shelf
      p.shelfY += p.shelfH + kPad;
      p.shelfH = 0;
      p.cursorX = kPad;
    }
    if (p.shelfY + h + kPad <= kPageSize) {
      at = {p.cursorX, p.shelfY};
      // On a new first page, a 10x12 glyph lands at (5, 0), moves the cursor to 16 and raises the
      // row to 12, so the next row starts at y = 13.
      p.cursorX += w + kPad;
      p.shelfH = std::max(p.shelfH, h);
      page = pages_.size() - 1;
      return true;
    }
    NewPage();
  }
  return false;
}

const Glyph& Font::GetGlyph(uint32_t cp, int px) {
  px = std::clamp(px, 1, 512);
  // Size in the upper 32 bits and character in the lower 32, so each size has its own entry.
  // Clamping comes first, so requests for 600 and 512 share one.
  uint64_t key = (uint64_t(uint32_t(px)) << 32) | cp;
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  Glyph g;
  FT_Face face = Face(face_);
  SetSize(px);
  // A character the font lacks gets index 0, and FreeType then renders the font's own
  // missing-glyph shape.
  g.index = FT_Get_Char_Index(face, cp);
  if (FT_Load_Glyph(face, g.index, FT_LOAD_RENDER) == 0) {
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.advance = float(slot->advance.x) / 64.0f;
    g.bearing = {slot->bitmap_left, slot->bitmap_top};
    int w = int(bm.width), h = int(bm.rows);
    size_t page = 0;
    glm::ivec2 at;
    // A space has an empty bitmap: it keeps its advance but takes no room on a page.
    if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY && Place(w, h, page, at)) {
      scratch_.resize(size_t(w) * size_t(h) * 4);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Rows are stepped by pitch, which may differ from the width because of padding.
          uint8_t a = bm.buffer[y * bm.pitch + x];
          uint8_t* d = &scratch_[(size_t(y) * size_t(w) + size_t(x)) * 4];
          // White with the coverage in alpha, so a tint can give the text its colour.
          d[0] = d[1] = d[2] = 255;
          d[3] = a;
        }
      Draw2D::UpdateTexture(pages_[page].texture, at.x, at.y, w, h, scratch_.data());
      ++uploads_;
      g.texture = pages_[page].texture;
      g.size = {w, h};
      g.uvMin = glm::vec2(at) / float(kPageSize);
      g.uvMax = glm::vec2(at + glm::ivec2(w, h)) / float(kPageSize);
    }
  }
  // Stored even when rendering or placing failed, so the work is not repeated on each request.
  return glyphs_.emplace(key, g).first->second;
}

// ---- UTF-8 and layout ------------------------------------------------------------------------

void DecodeUtf8(std::string_view s, std::vector<uint32_t>& out) {
  // Bad input never stops the decoding: each rejected byte yields one replacement character and
  // the scan resumes at the next byte. A lone E2 82 at the end of the text therefore gives two.
  out.clear();
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    int len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    else { out.push_back(kReplacement); ++i; continue; }
    if (i + size_t(len) > n) { out.push_back(kReplacement); ++i; continue; }
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      // Each following byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms and surrogates are as invalid as broken sequences.
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(len);
  }
}

namespace {

void AppendUtf8(std::string& s, uint32_t cp) {
  // The reverse of DecodeUtf8, which has already ruled out surrogates and values past 0x10FFFF.
  if (cp < 0x80) {
    s += char(cp);
  } else if (cp < 0x800) {
    s += char(0xC0 | (cp >> 6));
    s += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  } else {
    s += char(0xF0 | (cp >> 18));
    s += char(0x80 | ((cp >> 12) & 0x3F));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace

void LayoutText(Font& font, std::string_view text, const TextLayoutOptions& opt, TextLayout& out) {
  out.glyphs.clear();
  out.lines.clear();
  out.extent = {0, 0};
  static thread_local std::vector<uint32_t> cps;
  DecodeUtf8(text, cps);
  int px = std::max(opt.pixelSize, 1);
  FontMetrics fm = font.Metrics(px);
  float lineH = fm.lineHeight * opt.lineSpacing;
  // Zero turns wrapping off in the width test below.
  float maxW = opt.wrap ? opt.box.x : 0.0f;

  struct Line { size_t begin, end; float width; };
  static thread_local std::vector<Line> lines;
  lines.clear();
  auto advance = [&](size_t i) {
    float a = font.GetGlyph(cps[i], px).advance;
    if (i > 0 && cps[i - 1] != '\n') a += font.Kerning(cps[i - 1], cps[i], px);
    return a;
  };
  auto widthOf = [&](size_t b, size_t e) {  // trailing spaces do not count
    while (e > b && cps[e - 1] == ' ') --e;
    float w = 0;
    // The first glyph of a line takes no kerning, since its left neighbour is on another line.
    for (size_t i = b; i < e; ++i) w += i == b ? font.GetGlyph(cps[i], px).advance : advance(i);
    return w;
  };

  size_t start = 0, n = cps.size();
  // The test includes n so that empty text still gives one empty line, and a trailing newline
  // gives an empty last one.
  while (start <= n) {
    size_t end = start;
    while (end < n && cps[end] != '\n') ++end;  // one paragraph: [start, end)
    size_t lineStart = start;
    while (true) {
      float pen = 0;
      size_t lastSpace = SIZE_MAX, i = lineStart, breakAt = end, nextStart = end;
      for (; i < end; ++i) {
        float a = i == lineStart ? font.GetGlyph(cps[i], px).advance : advance(i);
        // Spaces may overhang the box, and the first character is accepted whatever its width, so
        // each line takes at least one and the loop moves on.
        if (maxW > 0 && cps[i] != ' ' && pen + a > maxW && i > lineStart) {
          // With 10-pixel characters and a 35-pixel box, "ab cd" overflows at c and breaks at the
          // space, giving "ab" and "cd". A word with no earlier space is cut before the character
          // that overflowed.
          if (lastSpace != SIZE_MAX && lastSpace > lineStart) {
            breakAt = lastSpace;
            nextStart = lastSpace + 1;
          } else {
            breakAt = i;
            nextStart = i;
          }
          break;
        }
        if (cps[i] == ' ') lastSpace = i;
        pen += a;
      }
      if (i >= end) {
        lines.push_back({lineStart, end, widthOf(lineStart, end)});
        break;
      }
      lines.push_back({lineStart, breakAt, widthOf(lineStart, breakAt)});
      while (nextStart < end && cps[nextStart] == ' ') ++nextStart;  // a wrapped line starts at a word
      lineStart = nextStart;
      if (lineStart >= end) break;
    }
    if (end >= n) break;
    start = end + 1;
  }

  float blockH = float(lines.size()) * lineH;
  // Alignment counts row by row through a 3x3 grid: 5 gives h = 2 and v = 1, right-aligned and
  // vertically centred.
  int h = int(opt.alignment) % 3, v = int(opt.alignment) / 3;
  float top = v == 0 ? 0.0f : v == 1 ? (opt.box.y - blockH) * 0.5f : opt.box.y - blockH;
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& L = lines[li];
    out.extent.x = std::max(out.extent.x, L.width);
    float x = h == 0 ? 0.0f : h == 1 ? (opt.box.x - L.width) * 0.5f : opt.box.x - L.width;
    // The baseline and each glyph's left edge are rounded to whole pixels, while the pen keeps its
    // fractions so that rounding errors do not add up along the line.
    float baseline = std::round(top + fm.ascender + float(li) * lineH);
    float pen = std::round(x);
    std::string lineText;
    for (size_t i = L.begin; i < L.end; ++i) {
      const Glyph& g = font.GetGlyph(cps[i], px);
      if (i > L.begin) pen += font.Kerning(cps[i - 1], cps[i], px);
      AppendUtf8(lineText, cps[i]);
      if (g.size.x > 0 && g.size.y > 0) {
        PlacedGlyph pg;
        pg.codepoint = cps[i];
        // Points at the font's cached glyph rather than a copy, so the layout must not outlive the
        // font.
        pg.glyph = &g;
        pg.line = int(li);
        pg.min = {std::round(pen) + float(g.bearing.x), baseline - float(g.bearing.y)};
        pg.max = pg.min + glm::vec2(g.size);
        out.glyphs.push_back(pg);
      }
      // Moves on for glyphs without a picture too, which is how spaces open a gap.
      pen += g.advance;
    }
    while (!lineText.empty() && lineText.back() == ' ') lineText.pop_back();
    out.lines.push_back(std::move(lineText));
  }
  out.extent.y = blockH;
}

}  // namespace hw
