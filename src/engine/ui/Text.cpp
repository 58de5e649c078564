/*
 * Draws a string as one textured quad per glyph, from a layout that is kept until one of its
 * inputs changes. Populate skips invisible or empty text, asks UpdateLayout for a current layout,
 * then maps each glyph box from layout pixels to local units and on to the screen. UpdateLayout
 * resolves the font first, because a changed font voids the kept layout.
 */
#include "engine/ui/Text.h"

#include <cmath>

#include "engine/scene/Registry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIDraw.h"

namespace hw {

HW_ENUM_NAMES(TextAnchor, {{"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
                           {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7},
                           {"LowerRight", 8}});

// The inherited color and raycastTarget have member pointers of the base class's type, hence the
// casts to Text's.
HW_COMPONENT(Text) {
  t.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("color", static_cast<glm::vec4 Text::*>(&Text::color))
      .Field("raycastTarget", static_cast<bool Text::*>(&Text::raycastTarget))
      .Field("alignment", &Text::alignment)
      .Field("wrap", &Text::wrap)
      .Field("lineSpacing", &Text::lineSpacing)
      .Field("font", &Text::font);
}

Font* Text::ResolveFont() {
  if (!font_ || laidFont_ != font) {
    font_ = font.empty() ? Font::Default() : Font::Load(font);
    laidFont_ = font;
    laidPx_ = -1;  // force a new layout
  }
  return font_;
}

bool Text::UpdateLayout() {
  Font* f = ResolveFont();
  RectTransform* rt = Rect();
  if (!f || !rt) return false;
  float scale = rt->GetCanvas() ? rt->GetCanvas()->Scale() : 1.0f;
  // Size 24 at scale 1.5 gives 36 pixels. The minimum of 1 also means that the -1 set by
  // ResolveFont can never match, so a new font is always laid out.
  int px = std::max(1, int(std::lround(fontSize * scale)));
  glm::vec2 box = rt->RectSize() * scale;
  // The scale is compared as well as the rounded pixel size, since Populate divides by laidScale_
  // to get back to local units.
  if (px == laidPx_ && box == laidBox_ && alignment == laidAlign_ && wrap == laidWrap_ &&
      lineSpacing == laidSpacing_ && scale == laidScale_ && text == laidText_)
    return true;
  TextLayoutOptions opt;
  opt.pixelSize = px;
  opt.box = box;
  opt.wrap = wrap;
  opt.alignment = alignment;
  opt.lineSpacing = lineSpacing;
  LayoutText(*f, text, opt, layout_);
  laidText_ = text;
  laidPx_ = px;
  laidBox_ = box;
  laidAlign_ = alignment;
  laidWrap_ = wrap;
  laidSpacing_ = lineSpacing;
  laidScale_ = scale;
  ++layoutCount_;
  return true;
}

void Text::Populate(UIDrawList& out, const RectTransform& rt) {
  glm::vec4 col = DrawColor();
  if (col.a <= 0.0f || text.empty() || !UpdateLayout()) return;
  // Layout pixels (top-left of the box, y down) back to local units (y up).
  float inv = laidScale_ > 0.0f ? 1.0f / laidScale_ : 1.0f;
  glm::vec2 topLeft(rt.RectMin().x, rt.RectMin().y + rt.RectSize().y);
  const Affine2D& m = rt.LocalToScreen();
  // Unrotated text lands on whole pixels, so glyphs stay as sharp as they were rasterised.
  glm::vec2 snap(0.0f);
  // Without cross terms one shift suits the whole text: a corner at x 10.3 moves every glyph by
  // -0.3, which keeps their spacing.
  if (m.ax.y == 0.0f && m.ay.x == 0.0f) {
    glm::vec2 o = m.Apply(topLeft);
    snap = glm::round(o) - o;
  }
  for (const PlacedGlyph& g : layout_.glyphs) {
    // Layout y is negated because local y grows upwards: at scale 2, a glyph 30 pixels down starts
    // 15 units below topLeft.
    glm::vec2 a = topLeft + glm::vec2(g.min.x, -g.min.y) * inv;
    glm::vec2 b = topLeft + glm::vec2(g.max.x, -g.max.y) * inv;
    const Glyph& gl = *g.glyph;
    Vertex2D q[4] = {{m.Apply({a.x, a.y}) + snap, {gl.uvMin.x, gl.uvMin.y}, col},
                     {m.Apply({b.x, a.y}) + snap, {gl.uvMax.x, gl.uvMin.y}, col},
                     {m.Apply({b.x, b.y}) + snap, {gl.uvMax.x, gl.uvMax.y}, col},
                     {m.Apply({a.x, b.y}) + snap, {gl.uvMin.x, gl.uvMax.y}, col}};
    out.Quad(gl.texture, q);
  }
}

}  // namespace hw
