#pragma once
// Fonts through FreeType, with glyphs rasterised on demand into shared atlas textures.
//
// The default font is DejaVu Sans (Debian's fonts-dejavu-core), looked up at run time: the
// path given to SetDefaultPath, else $HUSHWOOD_FONT, else the usual system folders. A glyph
// is drawn into the atlas the first time a text needs it at a pixel size, and only that region
// of the texture is updated, so changing one text never rebuilds the others.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace hw {

struct Glyph {
  uint32_t texture = 0;   // Draw2D id of its atlas page
  glm::vec2 uvMin{0}, uvMax{0};
  glm::ivec2 size{0};     // bitmap pixels
  glm::ivec2 bearing{0};  // from the pen: x right, y up to the bitmap's top
  float advance = 0.0f;   // pixels
  uint32_t index = 0;     // glyph index in the face (0: the font lacks it)
};

struct FontMetrics {
  float ascender = 0, descender = 0, lineHeight = 0;  // pixels; descender is negative
};

class Font {
 public:
  ~Font();
  // Null (logged once) when no font file can be opened.
  static Font* Default();
  static Font* Load(const std::string& path);
  static void SetDefaultPath(const std::string& path);  // empty: back to the lookup
  static std::string DefaultPath();

  const std::string& Path() const { return path_; }
  // Rasterises on first use; never null (a missing letter gives the font's missing glyph).
  const Glyph& GetGlyph(uint32_t codepoint, int pixelSize);
  bool HasGlyph(uint32_t codepoint);
  FontMetrics Metrics(int pixelSize);
  float Kerning(uint32_t left, uint32_t right, int pixelSize);

  // Atlas facts, for tests and the renderer's batching.
  size_t GlyphCount() const { return glyphs_.size(); }
  size_t PageCount() const { return pages_.size(); }
  uint32_t PageTexture(size_t i) const { return pages_[i].texture; }
  uint64_t AtlasUploads() const { return uploads_; }
  // A white texel on the first page: plain colours drawn with the same texture as text.
  uint32_t WhiteTexture();
  glm::vec2 WhiteUv() const;

  static constexpr int kPageSize = 512;

 private:
  Font() = default;
  bool Open(const std::string& path);
  void SetSize(int px);
  bool Place(int w, int h, size_t& page, glm::ivec2& at);
  void NewPage();

  struct Page {
    uint32_t texture = 0;
    int shelfY = 0, shelfH = 0, cursorX = 0;
  };
  std::string path_;
  void* face_ = nullptr;  // FT_Face
  std::string bytes_;     // the font file, which the face reads from until it is done
  int currentSize_ = 0;
  bool hasKerning_ = false;
  std::vector<Page> pages_;
  std::unordered_map<uint64_t, Glyph> glyphs_;
  std::unordered_map<int, FontMetrics> metrics_;
  uint64_t uploads_ = 0;
  std::vector<uint8_t> scratch_;
};

// ---- text layout ---------------------------------------------------------------------------

enum class TextAnchor {
  UpperLeft = 0, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};

struct TextLayoutOptions {
  int pixelSize = 16;
  glm::vec2 box{0.0f};       // pixels; wrapping uses its width, alignment both sides
  bool wrap = true;
  TextAnchor alignment = TextAnchor::UpperLeft;
  float lineSpacing = 1.0f;  // times the font's line height
};

struct PlacedGlyph {
  uint32_t codepoint = 0;
  glm::vec2 min{0}, max{0};  // pixels in the box, origin top-left, y down
  const Glyph* glyph = nullptr;
  int line = 0;
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;  // visible ones (spaces left out)
  std::vector<std::string> lines;   // the text of each line, as broken
  glm::vec2 extent{0.0f};           // the widest line and the block height, pixels
};

// Decodes UTF-8; invalid bytes become U+FFFD.
void DecodeUtf8(std::string_view s, std::vector<uint32_t>& out);
// Breaks at spaces (and inside words longer than the box), at '\n', and aligns in the box.
void LayoutText(Font& font, std::string_view text, const TextLayoutOptions& opt, TextLayout& out);

}  // namespace hw
