#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Registry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIDraw.h"

namespace hw {

HW_ENUM_NAMES(FillMethod, {{"None", 0}, {"Horizontal", 1}, {"Vertical", 2}, {"Radial360", 3}});

HW_COMPONENT(Image) {
  t.Field("sprite", &Image::sprite)
      .Field("color", static_cast<glm::vec4 Image::*>(&Image::color))
      .Field("raycastTarget", static_cast<bool Image::*>(&Image::raycastTarget))
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillOrigin", &Image::fillOrigin)
      .Field("fillClockwise", &Image::fillClockwise)
      .Field("fillAmount", &Image::fillAmount)
      .Field("preserveAspect", &Image::preserveAspect)
      .Field("sliceBorder", &Image::sliceBorder);
}

void Image::SetFillAmount(float f) { fillAmount = std::clamp(f, 0.0f, 1.0f); }

namespace {

constexpr float kPi = 3.14159265358979f;

// A point on the rectangle's edge in the direction of angle a (radians, counter-clockwise
// from +x, y up) seen from its centre.
glm::vec2 EdgePoint(glm::vec2 c, glm::vec2 half, float a) {
  glm::vec2 d(std::cos(a), std::sin(a));
  float sx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f;
  float sy = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f;
  return c + d * std::min(sx, sy);
}

}  // namespace

void Image::Populate(UIDrawList& out, const RectTransform& rt) {
  glm::vec4 col = DrawColor();
  if (col.a <= 0.0f) return;
  glm::vec2 mn = rt.RectMin(), sz = rt.RectSize();
  if (sz.x <= 0.0f || sz.y <= 0.0f) return;
  Sprite* sp = ActiveSprite();
  uint32_t tex = sp ? sp->texture : out.whiteTexture;
  glm::vec2 uv0 = sp ? sp->uvMin : out.whiteUv, uv1 = sp ? sp->uvMax : out.whiteUv;
  // Texture v runs downwards while local y runs upwards.
  std::swap(uv0.y, uv1.y);
  if (preserveAspect && sp && sp->size.x > 0 && sp->size.y > 0) {
    float aspect = float(sp->size.x) / float(sp->size.y);
    glm::vec2 fit = sz;
    if (sz.x / sz.y > aspect) fit.x = sz.y * aspect; else fit.y = sz.x / aspect;
    mn += (sz - fit) * 0.5f;
    sz = fit;
  }
  const Affine2D& m = rt.LocalToScreen();
  auto vert = [&](glm::vec2 local) {
    glm::vec2 t = (local - mn) / sz;
    return Vertex2D{m.Apply(local), uv0 + (uv1 - uv0) * t, col};
  };
  float f = std::clamp(fillAmount, 0.0f, 1.0f);
  if (fillMethod == FillMethod::None) f = 1.0f;
  if (f <= 0.0f) return;

  if (sp && fillMethod == FillMethod::None && sliceBorder != glm::vec4(0.0f) && sp->size.x > 0 && sp->size.y > 0) {
    // Columns and rows of the 3 x 3 grid, in local units and in texture coordinates. Borders
    // wider than the element shrink together so they never overlap.
    float l = sliceBorder.x, r = sliceBorder.y, t = sliceBorder.z, bo = sliceBorder.w;
    float kx = l + r > sz.x ? sz.x / (l + r) : 1.0f, ky = t + bo > sz.y ? sz.y / (t + bo) : 1.0f;
    float xs[4] = {mn.x, mn.x + l * kx, mn.x + sz.x - r * kx, mn.x + sz.x};
    float ys[4] = {mn.y, mn.y + bo * ky, mn.y + sz.y - t * ky, mn.y + sz.y};  // bottom to top
    glm::vec2 span = sp->uvMax - sp->uvMin, px(float(sp->size.x), float(sp->size.y));
    float us[4] = {sp->uvMin.x, sp->uvMin.x + span.x * l / px.x, sp->uvMax.x - span.x * r / px.x, sp->uvMax.x};
    float vs[4] = {sp->uvMax.y, sp->uvMax.y - span.y * bo / px.y, sp->uvMin.y + span.y * t / px.y, sp->uvMin.y};
    for (int ry = 0; ry < 3; ++ry)
      for (int cx = 0; cx < 3; ++cx) {
        if (xs[cx + 1] <= xs[cx] || ys[ry + 1] <= ys[ry]) continue;
        Vertex2D q[4] = {{m.Apply({xs[cx], ys[ry]}), {us[cx], vs[ry]}, col},
                         {m.Apply({xs[cx + 1], ys[ry]}), {us[cx + 1], vs[ry]}, col},
                         {m.Apply({xs[cx + 1], ys[ry + 1]}), {us[cx + 1], vs[ry + 1]}, col},
                         {m.Apply({xs[cx], ys[ry + 1]}), {us[cx], vs[ry + 1]}, col}};
        out.Quad(tex, q);
      }
    return;
  }

  glm::vec2 a = mn, b = mn + sz;
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical || f >= 1.0f) {
    if (fillMethod == FillMethod::Horizontal) {
      if (fillOrigin == 1) a.x = b.x - sz.x * f; else b.x = a.x + sz.x * f;
    } else if (fillMethod == FillMethod::Vertical) {
      if (fillOrigin == 1) a.y = b.y - sz.y * f; else b.y = a.y + sz.y * f;
    }
    Vertex2D q[4] = {vert({a.x, a.y}), vert({b.x, a.y}), vert({b.x, b.y}), vert({a.x, b.y})};
    out.Quad(tex, q);
    return;
  }

  // Radial: a fan from the centre through the edge points of the swept angles, with the
  // rectangle's corners inside the sweep so the edge stays straight.
  glm::vec2 c = mn + sz * 0.5f, half = sz * 0.5f;
  static const float kOrigin[4] = {-kPi / 2, 0.0f, kPi / 2, kPi};  // bottom, right, top, left
  float start = kOrigin[std::clamp(fillOrigin, 0, 3)];
  float dir = fillClockwise ? -1.0f : 1.0f;
  float sweep = f * 2.0f * kPi;
  float cornerAngles[4] = {std::atan2(half.y, half.x), std::atan2(half.y, -half.x), std::atan2(-half.y, -half.x),
                           std::atan2(-half.y, half.x)};
  // Offsets along the sweep at which corners lie, sorted.
  float offs[6];
  int n = 0;
  offs[n++] = 0.0f;
  for (float ca : cornerAngles) {
    float o = std::fmod((ca - start) * dir + 4.0f * kPi, 2.0f * kPi);
    if (o > 1e-5f && o < sweep - 1e-5f) offs[n++] = o;
  }
  for (int i = 2; i < n; ++i)  // a few corners: insertion sort
    for (int j = i; j > 1 && offs[j - 1] > offs[j]; --j) std::swap(offs[j - 1], offs[j]);
  offs[n++] = sweep;
  Vertex2D v[8];
  uint16_t idx[18];
  v[0] = vert(c);
  for (int i = 0; i < n; ++i) v[i + 1] = vert(EdgePoint(c, half, start + dir * offs[i]));
  int m2 = 0;
  for (int i = 0; i + 1 < n; ++i) {
    idx[m2++] = 0;
    idx[m2++] = uint16_t(i + 1);
    idx[m2++] = uint16_t(i + 2);
  }
  out.Add(tex, v, size_t(n + 1), idx, size_t(m2));
}

}  // namespace hw
