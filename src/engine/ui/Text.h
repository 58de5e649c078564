#pragma once
// A UTF-8 text in its rectangle: size, colour, alignment and wrapping. The layout is kept
// and redone only when the text, the size, the box or the canvas scale changes; glyphs are
// rasterised at the on-screen pixel size, so texts stay sharp at any canvas scale.
#include <string>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace hw {

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }

  std::string text;
  float fontSize = 24.0f;  // canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  float lineSpacing = 1.0f;
  std::string font;        // a font file; empty: the default font

  void SetText(std::string_view s) { text.assign(s); }
  // The layout for the last drawn (or laid out) state, in on-screen pixels.
  const TextLayout& Layout() const { return layout_; }
  // Lays out now for the element's current rectangle and canvas scale; false without a font.
  bool UpdateLayout();
  uint64_t LayoutCount() const { return layoutCount_; }

  void Populate(UIDrawList& out, const RectTransform& rt) override;

 private:
  Font* ResolveFont();
  TextLayout layout_;
  std::string laidText_;
  std::string laidFont_;
  Font* font_ = nullptr;
  int laidPx_ = -1;
  glm::vec2 laidBox_{-1.0f};
  TextAnchor laidAlign_ = TextAnchor::UpperLeft;
  bool laidWrap_ = true;
  float laidSpacing_ = -1.0f;
  float laidScale_ = 0.0f;
  uint64_t layoutCount_ = 0;
};

}  // namespace hw
