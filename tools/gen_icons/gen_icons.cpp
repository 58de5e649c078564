// Draws the game's item icons and HUD pictures as small PNGs into data/icons (item icons,
// looked up as "Icons/" + item name) and data/icons/hud (the HUD's buttons and indicators).
// Everything is drawn from signed distances with one pixel of antialiasing, so the output is
// the same on every run and machine.
//
//   tools/gen_icons/run.sh            (builds this file and writes into data/icons)
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Serves both as a point and as an offset, in picture units with y growing downwards.
struct V2 {
  float x, y;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float Len(V2 a) { return std::sqrt(Dot(a, a)); }

struct Color {
  float r, g, b, a;
};
// Takes 0xRRGGBB with alpha apart, so 0xe0b040 has r = 224 / 255, about 0.88. The colour isn't
// multiplied by alpha; Over does that.
Color Hex(unsigned rgb, float a = 1.0f) {
  return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f, a};
}

// Shapes are distance functions in unit coordinates: (0, 0) top-left, (1, 1) bottom-right.
using Shape = std::function<float(V2)>;

// Sets the sign rule that the other shapes share: negative inside, zero on the edge, positive
// outside. Parameters are captured by value, so a shape outlives the call that made it.
Shape Circle(V2 c, float r) {
  return [=](V2 p) { return Len(p - c) - r; };
}
// w is the full stroke width, half on each side of r: radius 0.45 and width 0.03 cover 0.435 to
// 0.465.
Shape Ring(V2 c, float r, float w) {
  return [=](V2 p) { return std::abs(Len(p - c) - r) - w / 2; };
}
Shape Box(V2 c, V2 half, float round = 0) {
  return [=](V2 p) {
    // The core is shrunk by `round` and the distance grown back by it, so rounding keeps the outer
    // size. `round` should be no larger than the smaller half extent.
    V2 d{std::abs(p.x - c.x) - half.x + round, std::abs(p.y - c.y) - half.y + round};
    V2 o{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
    // The first term measures from outside, corners included; the second is nonzero only within
    // the core, where the nearest side counts.
    return Len(o) + std::min(std::max(d.x, d.y), 0.0f) - round;
  };
}
Shape Segment(V2 a, V2 b, float r) {
  return [=](V2 p) {
    V2 pa = p - a, ba = b - a;
    // Projects p on the line and clamps to its ends, which gives round caps. a and b must differ,
    // or this divides zero by zero.
    float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
    return Len(pa - ba * h) - r;
  };
}
// A convex or concave polygon, by its edges and the crossing rule for the sign.
Shape Polygon(std::vector<V2> pts) {
  return [=](V2 p) {
    float d = 1e9f;
    bool inside = false;
    // j trails i and starts at the last point, so the closing edge is included without repeating
    // the first point in the list.
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      V2 e = pts[j] - pts[i], w = p - pts[i];
      float h = std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
      d = std::min(d, Len(w - e * h));
      // The strict comparison on both ends counts a vertex at p's height once, and it drops level
      // edges, for which the division below would have a zero divisor.
      if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
          p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
        inside = !inside;
    }
    return inside ? -d : d;
  };
}
Shape Union(Shape a, Shape b) {
  // Joining before Fill gives the parts one common rim; filled one by one, the rim of the later
  // part would cross the earlier one.
  return [=](V2 p) { return std::min(a(p), b(p)); };
}
Shape Cut(Shape a, Shape b) {
  // Negating b turns its inside out, so only what lies outside b remains. A rim also grows into
  // the hole: a hole of radius 0.07 with a 0.03 rim stays open to 0.04.
  return [=](V2 p) { return std::max(a(p), -b(p)); };
}
// The part of a shape between two turns (0 at the top, clockwise, 0..1; `from` may be
// negative to start left of the top).
Shape Arc(Shape a, V2 c, float from, float to) {
  return [=](V2 p) {
    // Picture y points down, so it is negated to put 0 at the top and 0.25 at the right.
    float t = std::atan2(p.x - c.x, -(p.y - c.y)) / (2 * 3.14159265f);  // -0.5..0.5
    // Moves angles before the start on by one turn. For 0 to 0.8, the left side at -0.25 becomes
    // 0.75 and is kept; for -0.22 to 0.5 it also becomes 0.75 and is dropped.
    if (t < from) t += 1.0f;
    // 1.0 is far more than half a pixel, so Paint gives no coverage there. The two ends are
    // therefore cut hard, without smoothing.
    return t >= from && t <= to ? a(p) : 1.0f;
  };
}

class Image {
 public:
  // Starts fully transparent, with pixels stored row by row from the top.
  explicit Image(int size) : n_(size), px_(size_t(size) * size_t(size), Color{0, 0, 0, 0}) {}
  // Paints a shape; `outline` (in units) adds a dark rim around it first.
  void Fill(const Shape& s, Color c, float outline = 0.0f, Color rim = Hex(0x1a1a1a)) {
    // The rim is the whole shape grown by `outline`, not a hollow band, so it also lies under the
    // colour and would show through a translucent one.
    if (outline > 0) Paint([&](V2 p) { return s(p) - outline; }, rim);
    Paint(s, c);
  }
  // A radial fade from the centre (alpha a0) to the corners (alpha a1).
  void Vignette(Color c, float inner) {
    for (int y = 0; y < n_; ++y)
      for (int x = 0; x < n_; ++x) {
        V2 p{(float(x) + 0.5f) / float(n_) - 0.5f, (float(y) + 0.5f) / float(n_) - 0.5f};
        // 0.7071 is the distance from centre to corner, so d is 1 at the very corner and about
        // 0.71 at the middle of a side.
        float d = Len(p) / 0.7071f;
        float t = std::clamp((d - inner) / (1.0f - inner), 0.0f, 1.0f);
        Color k = c;
        // Alpha is zero up to `inner`, which must be below 1, and reaches c.a at the corners.
        // Squaring t lets the fade begin without a visible ring.
        k.a = c.a * t * t;
        Over(x, y, k, 1.0f);
      }
  }
  bool Save(const std::string& path) const {
    std::vector<unsigned char> out(px_.size() * 4);
    for (size_t i = 0; i < px_.size(); ++i) {
      const Color& c = px_[i];
      // Rounds to nearest, so 0.5 becomes 128; a plain cast would cut it to 127.
      out[i * 4 + 0] = (unsigned char)std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255);
      out[i * 4 + 1] = (unsigned char)std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255);
      out[i * 4 + 2] = (unsigned char)std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255);
      out[i * 4 + 3] = (unsigned char)std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255);
    }
    // The last argument is the length of a row in bytes. The directory must already exist; a
    // failed write comes back as false.
    return stbi_write_png(path.c_str(), n_, n_, 4, out.data(), n_ * 4) != 0;
  }

 private:
  void Paint(const Shape& s, Color c) {
    float pxw = 1.0f / float(n_);
    for (int y = 0; y < n_; ++y)
      for (int x = 0; x < n_; ++x) {
        // Samples at the pixel's centre, hence the half.
        float d = s({(float(x) + 0.5f) * pxw, (float(y) + 0.5f) * pxw});
        // Turns distance into coverage across one pixel: an edge through the centre gives 0.5,
        // half a pixel further in gives 1, half a pixel out gives 0.
        float cov = std::clamp(0.5f - d / pxw, 0.0f, 1.0f);
        if (cov > 0) Over(x, y, c, cov);
      }
  }
  // Puts c over the stored pixel, with colours not multiplied by alpha. Half-covered white on an
  // empty pixel gives a = oa = 0.5 and r = 0.5 / 0.5 = 1, so edges stay white instead of turning
  // grey.
  void Over(int x, int y, Color c, float cov) {
    Color& d = px_[size_t(y) * size_t(n_) + size_t(x)];
    float a = c.a * cov, oa = a + d.a * (1 - a);
    // Nothing to draw on an empty pixel; going on would divide by zero.
    if (oa <= 0) return;
    d.r = (c.r * a + d.r * d.a * (1 - a)) / oa;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / oa;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / oa;
    // Must come last, since the three lines above still need the old alpha.
    d.a = oa;
  }
  int n_;
  std::vector<Color> px_;
};

const Color kWhite = Hex(0xffffff);
const Color kMetal = Hex(0xb8c0c8);
const Color kGold = Hex(0xe0b040);
const Color kWood = Hex(0x8a5a2b);
const Color kRed = Hex(0xd03030);
const Color kDark = Hex(0x303438);
// Measured in picture units: about 2 pixels in a 64-pixel icon.
constexpr float kRim = 0.03f;

// ---- item icons (64 px): "Icons/" + item name ----------------------------------------------

void Key(Image& im, Color c) {
  im.Fill(Cut(Circle({0.3f, 0.5f}, 0.18f), Circle({0.3f, 0.5f}, 0.07f)), c, kRim);
  // The shaft begins at 0.62 - 0.22 = 0.40 and its rim at 0.37, just where the hole in the bow
  // ends, so the hole stays clear.
  im.Fill(Box({0.62f, 0.5f}, {0.22f, 0.05f}), c, kRim);
  im.Fill(Box({0.74f, 0.6f}, {0.03f, 0.08f}), c, kRim);
  im.Fill(Box({0.84f, 0.6f}, {0.03f, 0.06f}), c, kRim);
}

// A written page; the story's notes all look like this.
void Note(Image& im) {
  im.Fill(Polygon({{0.2f, 0.12f}, {0.68f, 0.12f}, {0.8f, 0.24f}, {0.8f, 0.88f}, {0.2f, 0.88f}}), Hex(0xf4ecc0), kRim);
  // Six lines from 0.32 to 0.77, each 0.024 high, about 1.5 pixels at this size; much thinner ones
  // would fade.
  for (int i = 0; i < 6; ++i) im.Fill(Box({0.5f, 0.32f + float(i) * 0.09f}, {0.22f, 0.012f}), Hex(0x5060a0));
}

// The name becomes the file name, so it must be unique within its table. draw is a plain function
// pointer, which a lambda converts to only if it captures nothing.
struct Icon {
  const char* name;
  void (*draw)(Image&);
};

// Later fills cover earlier ones, so the order of calls inside each entry matters.
const Icon kItems[] = {
    {"Key", [](Image& im) { Key(im, kGold); }},
    {"SilverKey", [](Image& im) { Key(im, kMetal); }},
    {"FrontDoorKey", [](Image& im) { Key(im, kGold); }},
    {"StudyKey", [](Image& im) { Key(im, Hex(0xa0a8b0)); }},
    {"AbandonedHouseKey", [](Image& im) { Key(im, Hex(0x8a6a3a)); }},
    {"FarmKey", [](Image& im) { Key(im, Hex(0x7a8a90)); }},
    {"Chainsaw",
     [](Image& im) {
       im.Fill(Box({0.36f, 0.55f}, {0.22f, 0.16f}, 0.05f), Hex(0xd07020), kRim);
       im.Fill(Box({0.72f, 0.52f}, {0.22f, 0.06f}, 0.05f), kMetal, kRim);
       for (int i = 0; i < 6; ++i) im.Fill(Box({0.56f + float(i) * 0.065f, 0.45f}, {0.015f, 0.015f}), kDark);
       // The cut-out leaves a frame as the handle; its rim also runs along the inside of the
       // opening.
       im.Fill(Cut(Box({0.3f, 0.32f}, {0.14f, 0.08f}, 0.04f), Box({0.3f, 0.33f}, {0.09f, 0.04f})), kDark, kRim);
     }},
    {"Hacksaw",
     [](Image& im) {
       im.Fill(Polygon({{0.12f, 0.55f}, {0.85f, 0.55f}, {0.85f, 0.66f}, {0.12f, 0.66f}}), kMetal, kRim);
       for (int i = 0; i < 9; ++i) {
         float x = 0.15f + float(i) * 0.08f;
         // Each tooth starts where the one before ended: nine steps of 0.08 run from 0.15 to 0.87.
         // No rim here, or dark lines would part them.
         im.Fill(Polygon({{x, 0.66f}, {x + 0.04f, 0.72f}, {x + 0.08f, 0.66f}}), kMetal);
       }
       // The frame's lower bar ends at 0.36 + 0.2 = 0.56 and is drawn last, so it covers the top
       // edge of the blade at 0.55.
       im.Fill(Cut(Box({0.5f, 0.36f}, {0.38f, 0.2f}, 0.06f), Box({0.5f, 0.4f}, {0.3f, 0.12f}, 0.03f)), kRed, kRim);
     }},
    {"Wirecutter",
     [](Image& im) {
       im.Fill(Segment({0.3f, 0.85f}, {0.5f, 0.45f}, 0.06f), kRed, kRim);
       im.Fill(Segment({0.7f, 0.85f}, {0.5f, 0.45f}, 0.06f), kRed, kRim);
       im.Fill(Polygon({{0.5f, 0.48f}, {0.38f, 0.12f}, {0.5f, 0.18f}}), kMetal, kRim);
       im.Fill(Polygon({{0.5f, 0.48f}, {0.62f, 0.12f}, {0.5f, 0.18f}}), kMetal, kRim);
       // Drawn last to cover the joint where handles and jaws meet.
       im.Fill(Circle({0.5f, 0.46f}, 0.05f), kDark);
     }},
    {"Axe",
     [](Image& im) {
       im.Fill(Segment({0.3f, 0.9f}, {0.62f, 0.15f}, 0.05f), kWood, kRim);
       // The head comes after the handle and hides its upper end.
       im.Fill(Polygon({{0.5f, 0.15f}, {0.85f, 0.1f}, {0.9f, 0.42f}, {0.58f, 0.34f}}), kMetal, kRim);
     }},
    {"TranquilizerGun",
     [](Image& im) {
       im.Fill(Box({0.52f, 0.38f}, {0.36f, 0.08f}, 0.03f), Hex(0x4a7a4a), kRim);
       im.Fill(Polygon({{0.22f, 0.42f}, {0.42f, 0.42f}, {0.36f, 0.8f}, {0.2f, 0.8f}}), kDark, kRim);
       im.Fill(Box({0.9f, 0.38f}, {0.04f, 0.05f}), kMetal, kRim);
     }},
    {"StickyGun",
     [](Image& im) {
       im.Fill(Box({0.52f, 0.38f}, {0.36f, 0.1f}, 0.05f), Hex(0xd07020), kRim);
       im.Fill(Polygon({{0.22f, 0.44f}, {0.42f, 0.44f}, {0.36f, 0.82f}, {0.2f, 0.82f}}), kDark, kRim);
       im.Fill(Circle({0.88f, 0.38f}, 0.08f), Hex(0x60d060), kRim);
     }},
    {"Tranquilizer",
     [](Image& im) {
       im.Fill(Segment({0.2f, 0.8f}, {0.7f, 0.3f}, 0.06f), Hex(0x80c0ff), kRim);
       // Starts at the point where the body ends, so the thin needle continues its line.
       im.Fill(Segment({0.7f, 0.3f}, {0.85f, 0.15f}, 0.015f), kMetal, kRim);
       im.Fill(Polygon({{0.12f, 0.72f}, {0.28f, 0.88f}, {0.12f, 0.92f}}), kRed, kRim);
     }},
    {"StickyDart",
     [](Image& im) {
       im.Fill(Segment({0.2f, 0.8f}, {0.68f, 0.32f}, 0.05f), Hex(0xd07020), kRim);
       im.Fill(Circle({0.74f, 0.26f}, 0.11f), Hex(0x60d060), kRim);
     }},
    {"Bullet",
     [](Image& im) {
       im.Fill(Box({0.5f, 0.62f}, {0.12f, 0.22f}, 0.02f), kGold, kRim);
       // Tip and collar are joined first, so a single rim runs round both.
       im.Fill(Union(Circle({0.5f, 0.34f}, 0.12f), Box({0.5f, 0.4f}, {0.12f, 0.06f})), Hex(0xa06030), kRim);
     }},
    {"Flashlight",
     [](Image& im) {
       im.Fill(Box({0.42f, 0.5f}, {0.28f, 0.09f}, 0.03f), kDark, kRim);
       im.Fill(Polygon({{0.68f, 0.38f}, {0.88f, 0.3f}, {0.88f, 0.7f}, {0.68f, 0.62f}}), kMetal, kRim);
       im.Fill(Box({0.89f, 0.5f}, {0.02f, 0.18f}), Hex(0xfff0a0));
       im.Fill(Box({0.38f, 0.5f}, {0.04f, 0.04f}), kRed);
     }},
    {"Battery",
     [](Image& im) {
       im.Fill(Box({0.5f, 0.55f}, {0.16f, 0.32f}, 0.04f), kDark, kRim);
       // Its lower edge, 0.19 + 0.04, meets the body's upper edge, 0.55 - 0.32, at 0.23.
       im.Fill(Box({0.5f, 0.19f}, {0.07f, 0.04f}), kMetal, kRim);
       im.Fill(Box({0.5f, 0.66f}, {0.12f, 0.18f}, 0.02f), Hex(0x40d060));
     }},
    {"FuelCanister",
     [](Image& im) {
       im.Fill(Polygon({{0.2f, 0.3f}, {0.6f, 0.3f}, {0.8f, 0.45f}, {0.8f, 0.9f}, {0.2f, 0.9f}}), kRed, kRim);
       im.Fill(Box({0.68f, 0.25f}, {0.06f, 0.08f}), kDark, kRim);
       im.Fill(Cut(Box({0.38f, 0.2f}, {0.16f, 0.07f}, 0.04f), Box({0.38f, 0.21f}, {0.1f, 0.03f})), kDark);
     }},
    {"Steak",
     [](Image& im) {
       // The two circles are joined so that no rim shows where they overlap.
       im.Fill(Union(Circle({0.45f, 0.5f}, 0.3f), Circle({0.7f, 0.62f}, 0.18f)), Hex(0xb03828), kRim);
       im.Fill(Ring({0.45f, 0.5f}, 0.2f, 0.05f), Hex(0xf0d0b0));
       im.Fill(Circle({0.45f, 0.5f}, 0.06f), Hex(0xf0e8e0));
     }},
    {"Newspaper",
     [](Image& im) {
       im.Fill(Box({0.5f, 0.5f}, {0.34f, 0.38f}, 0.02f), Hex(0xe8e4d8), kRim);
       im.Fill(Box({0.5f, 0.22f}, {0.26f, 0.05f}), kDark);
       // The lines cover x from 0.24 to 0.48, leaving a gap before the picture block that begins
       // at 0.54.
       for (int i = 0; i < 5; ++i) im.Fill(Box({0.36f, 0.36f + float(i) * 0.1f}, {0.12f, 0.015f}), Hex(0x707070));
       im.Fill(Box({0.66f, 0.5f}, {0.12f, 0.16f}), Hex(0x9090a0));
     }},
    {"Note", Note},
    {"NoteAtticHint", Note},
    {"NoteOnAttic", Note},
    {"NoteOnFarm", Note},
    {"NoteOnFarmBarn", Note},
    {"NoteOnAbandonedHouse", Note},
    {"NoteOnOldBarn", Note},
    {"BasementNote", Note},
    {"CodeNote",
     [](Image& im) {
       im.Fill(Box({0.5f, 0.5f}, {0.32f, 0.38f}, 0.02f), Hex(0xf4ecc0), kRim);
       // The blocks are 0.09 wide and 0.13 apart, which leaves gaps of 0.04.
       for (int i = 0; i < 4; ++i) im.Fill(Box({0.3f + float(i) * 0.13f, 0.5f}, {0.045f, 0.1f}, 0.02f), kRed);
     }},
    {"OldPaper",
     [](Image& im) {
       im.Fill(Polygon({{0.18f, 0.16f}, {0.8f, 0.12f}, {0.84f, 0.84f}, {0.22f, 0.9f}}), Hex(0xc8a870), kRim);
       for (int i = 0; i < 5; ++i) im.Fill(Box({0.5f, 0.3f + float(i) * 0.11f}, {0.22f, 0.012f}), Hex(0x604020));
     }},
};

// ---- HUD pictures (128 px): data/icons/hud ---------------------------------------------------

const Color kBtn = Hex(0x000000, 0.45f);
const Color kRimWhite = Hex(0xffffff, 0.9f);

// Call this first in a button's draw function, because it would cover anything painted before. The
// ring spans 0.435 to 0.465 and so hides the disc's edge at 0.46.
void ButtonBase(Image& im) {
  im.Fill(Circle({0.5f, 0.5f}, 0.46f), kBtn);
  im.Fill(Ring({0.5f, 0.5f}, 0.45f, 0.03f), kRimWhite);
}

void Hand(Image& im, Color c) {
  im.Fill(Box({0.5f, 0.6f}, {0.16f, 0.14f}, 0.06f), c);
  // Fingers start at y = 0.5, inside the palm whose top is at 0.46, so they join it. They are 0.07
  // wide and 0.08 apart, leaving about one pixel between them at 128.
  for (int i = 0; i < 4; ++i) im.Fill(Segment({0.38f + float(i) * 0.08f, 0.5f}, {0.38f + float(i) * 0.08f, 0.3f}, 0.035f), c);
  im.Fill(Segment({0.34f, 0.62f}, {0.26f, 0.48f}, 0.035f), c);
}

const Icon kHud[] = {
    {"Interact",
     [](Image& im) {
       ButtonBase(im);
       Hand(im, kWhite);
     }},
    {"Grab",
     [](Image& im) {  // take: an arrow down into a box
       ButtonBase(im);
       // The box cut away reaches up to 0.46, above the outer top at 0.52, which leaves the tray
       // open for the arrow.
       im.Fill(Cut(Box({0.5f, 0.64f}, {0.2f, 0.12f}, 0.03f), Box({0.5f, 0.58f}, {0.14f, 0.12f})), kWhite);
       im.Fill(Segment({0.5f, 0.22f}, {0.5f, 0.46f}, 0.04f), kWhite);
       im.Fill(Polygon({{0.38f, 0.42f}, {0.62f, 0.42f}, {0.5f, 0.56f}}), kWhite);
     }},
    {"Use",
     [](Image& im) {
       ButtonBase(im);
       im.Fill(Segment({0.3f, 0.7f}, {0.62f, 0.38f}, 0.05f), kWhite);
       im.Fill(Cut(Circle({0.66f, 0.34f}, 0.13f), Box({0.74f, 0.26f}, {0.06f, 0.06f})), kWhite);
     }},
    {"Shoot",
     [](Image& im) {
       ButtonBase(im);
       im.Fill(Ring({0.5f, 0.5f}, 0.22f, 0.04f), kWhite);
       // Each tick runs from 0.14 to 0.32 from the centre and so crosses the ring at 0.22.
       for (V2 d : {V2{0, -1}, V2{0, 1}, V2{-1, 0}, V2{1, 0}})
         im.Fill(Segment(V2{0.5f, 0.5f} + d * 0.14f, V2{0.5f, 0.5f} + d * 0.32f, 0.025f), kWhite);
       im.Fill(Circle({0.5f, 0.5f}, 0.04f), kRed);
     }},
    {"Reload",
     [](Image& im) {
       ButtonBase(im);
       im.Fill(Arc(Ring({0.5f, 0.5f}, 0.2f, 0.06f), {0.5f, 0.5f}, 0.0f, 0.8f), kWhite);
       // The arc starts at the top and goes clockwise for 0.8 of a turn; this head sits on its
       // start and points left into the gap.
       im.Fill(Polygon({{0.5f, 0.2f}, {0.38f, 0.3f}, {0.5f, 0.4f}}), kWhite);
     }},
    {"Throw",
     [](Image& im) {
       ButtonBase(im);
       im.Fill(Segment({0.3f, 0.7f}, {0.62f, 0.38f}, 0.04f), kWhite);
       im.Fill(Polygon({{0.72f, 0.28f}, {0.5f, 0.34f}, {0.66f, 0.5f}}), kWhite);
       im.Fill(Circle({0.3f, 0.72f}, 0.07f), kWhite);
     }},
    {"Jump",
     [](Image& im) {
       ButtonBase(im);
       // One concave outline for head and shaft; Polygon's crossing rule handles the inner
       // corners.
       im.Fill(Polygon({{0.5f, 0.22f}, {0.72f, 0.48f}, {0.58f, 0.48f}, {0.58f, 0.74f}, {0.42f, 0.74f},
                        {0.42f, 0.48f}, {0.28f, 0.48f}}),
               kWhite);
     }},
    {"SitStand",
     [](Image& im) {
       ButtonBase(im);
       im.Fill(Circle({0.5f, 0.3f}, 0.07f), kWhite);
       im.Fill(Segment({0.5f, 0.4f}, {0.5f, 0.56f}, 0.045f), kWhite);
       // Shares its end points with the segments before and after, so the round caps close the
       // joints.
       im.Fill(Segment({0.5f, 0.56f}, {0.66f, 0.6f}, 0.04f), kWhite);
       im.Fill(Segment({0.66f, 0.6f}, {0.64f, 0.76f}, 0.04f), kWhite);
     }},
    {"Pause",
     [](Image& im) {
       ButtonBase(im);
       im.Fill(Box({0.41f, 0.5f}, {0.05f, 0.17f}, 0.02f), kWhite);
       im.Fill(Box({0.59f, 0.5f}, {0.05f, 0.17f}, 0.02f), kWhite);
     }},
    {"Help",
     [](Image& im) {
       ButtonBase(im);
       // The arc ends at the bottom of its circle, 0.38 + 0.12 = 0.5, exactly where the stem
       // begins.
       im.Fill(Arc(Ring({0.5f, 0.38f}, 0.12f, 0.06f), {0.5f, 0.38f}, -0.22f, 0.5f), kWhite);  // the hook
       im.Fill(Segment({0.5f, 0.5f}, {0.5f, 0.6f}, 0.03f), kWhite);
       im.Fill(Circle({0.5f, 0.72f}, 0.04f), kWhite);
     }},
    {"KeyHole",
     [](Image& im) {
       im.Fill(Circle({0.5f, 0.5f}, 0.42f), kBtn);
       im.Fill(Union(Circle({0.5f, 0.42f}, 0.1f), Polygon({{0.46f, 0.44f}, {0.54f, 0.44f}, {0.6f, 0.7f}, {0.4f, 0.7f}})),
               kWhite);
     }},
    {"KeyHoleProgress", [](Image& im) { im.Fill(Ring({0.5f, 0.5f}, 0.44f, 0.06f), Hex(0xffd040)); }},
    {"Hide",
     [](Image& im) {
       im.Fill(Circle({0.5f, 0.5f}, 0.42f), kBtn);
       // Taking away the same circle 0.12 lower leaves a crescent that is 0.12 thick at its
       // middle.
       im.Fill(Cut(Circle({0.5f, 0.52f}, 0.22f), Circle({0.5f, 0.64f}, 0.22f)), kWhite);  // a closed eye
       for (float x : {0.36f, 0.5f, 0.64f}) im.Fill(Segment({x, 0.62f}, {x, 0.7f}, 0.02f), kWhite);
     }},
    {"HideProgress", [](Image& im) { im.Fill(Ring({0.5f, 0.5f}, 0.44f, 0.06f), Hex(0x60a0ff)); }},
    {"Unhide",
     [](Image& im) {
       im.Fill(Circle({0.5f, 0.5f}, 0.42f), kBtn);
       im.Fill(Union(Segment({0.3f, 0.5f}, {0.5f, 0.38f}, 0.03f), Segment({0.5f, 0.38f}, {0.7f, 0.5f}, 0.03f)), kWhite);
       im.Fill(Union(Segment({0.3f, 0.5f}, {0.5f, 0.62f}, 0.03f), Segment({0.5f, 0.62f}, {0.7f, 0.5f}, 0.03f)), kWhite);
       im.Fill(Circle({0.5f, 0.5f}, 0.07f), kWhite);
     }},
    {"UnhideProgress", [](Image& im) { im.Fill(Ring({0.5f, 0.5f}, 0.44f, 0.06f), Hex(0x60ff90)); }},
    {"Transparent", [](Image&) {}},
    {"Center", [](Image& im) { im.Fill(Circle({0.5f, 0.5f}, 0.2f), kWhite, 0.04f, Hex(0x000000, 0.5f)); }},
    {"Circle", [](Image& im) { im.Fill(Ring({0.5f, 0.5f}, 0.42f, 0.1f), kWhite); }},
    {"RadarArrow",
     [](Image& im) {
       // The third point, at 0.62, lies above the two tails at 0.8 and forms the notch.
       im.Fill(Polygon({{0.5f, 0.1f}, {0.78f, 0.8f}, {0.5f, 0.62f}, {0.22f, 0.8f}}), kWhite, 0.02f, Hex(0x000000, 0.6f));
     }},
    {"RadarScreen",
     [](Image& im) {
       im.Fill(Circle({0.5f, 0.5f}, 0.46f), Hex(0x0a2010, 0.6f));
       im.Fill(Ring({0.5f, 0.5f}, 0.45f, 0.02f), Hex(0x60ff90, 0.8f));
       im.Fill(Ring({0.5f, 0.5f}, 0.25f, 0.01f), Hex(0x60ff90, 0.5f));
     }},
    {"Slot",
     [](Image& im) {
       im.Fill(Box({0.5f, 0.5f}, {0.44f, 0.44f}, 0.1f), Hex(0x000000, 0.4f));
       // The opening is 0.03 smaller on each side, which leaves a border of that width; its corner
       // radius is smaller too, so the border follows the bend.
       im.Fill(Cut(Box({0.5f, 0.5f}, {0.44f, 0.44f}, 0.1f), Box({0.5f, 0.5f}, {0.41f, 0.41f}, 0.08f)), kRimWhite);
     }},
    {"JoystickBase", [](Image& im) { im.Fill(Ring({0.5f, 0.5f}, 0.44f, 0.04f), Hex(0xffffff, 0.6f)); }},
    {"JoystickKnob", [](Image& im) { im.Fill(Circle({0.5f, 0.5f}, 0.3f), Hex(0xffffff, 0.5f)); }},
    {"Panel", [](Image& im) { im.Fill(Box({0.5f, 0.5f}, {0.48f, 0.48f}, 0.08f), Hex(0x101418, 0.85f)); }},
};

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // Without an argument the path is relative to the working directory.
  fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path("data/icons");
  // Also creates the missing parents, so the item loop can write straight into `out`. It has to
  // come before the first Save.
  fs::create_directories(out / "hud");
  int written = 0;
  for (const Icon& i : kItems) {
    Image im(64);
    i.draw(im);
    // The first failed write ends the run with code 1; pictures saved before it stay on disk.
    if (!im.Save((out / (std::string(i.name) + ".png")).string())) return 1;
    ++written;
  }
  for (const Icon& i : kHud) {
    Image im(128);
    i.draw(im);
    if (!im.Save((out / "hud" / (std::string(i.name) + ".png")).string())) return 1;
    ++written;
  }
  {
    // The pursuit vignette: red at the edges, clear in the middle.
    Image im(128);
    // Clear up to 0.45 of the way to a corner, then rising to alpha 0.85. The middle of a side
    // gets t of about 0.47, which is an alpha near 0.19.
    im.Vignette(Hex(0xc00000, 0.85f), 0.45f);
    if (!im.Save((out / "hud" / "Vignette.png").string())) return 1;
    ++written;
  }
  {
    // The game's own icon (window, desktop menu): a house at night with one lit window.
    fs::create_directories(out / "app");
    Image im(256);
    im.Fill(Box({0.5f, 0.5f}, {0.47f, 0.47f}, 0.12f), Hex(0x18203a));
    im.Fill(Circle({0.74f, 0.26f}, 0.1f), Hex(0xf2e6cc));
    // Painted in the background colour to carve the moon into a crescent, so it must change
    // together with the panel colour above.
    im.Fill(Circle({0.78f, 0.22f}, 0.09f), Hex(0x18203a));
    // The walls start at 0.46, above the roof's base at 0.5, and being joined they show no rim
    // between them.
    const Shape house = Union(Polygon({{0.18f, 0.5f}, {0.5f, 0.22f}, {0.82f, 0.5f}}), Box({0.5f, 0.66f}, {0.26f, 0.2f}));
    im.Fill(house, Hex(0x2c3442), 0.02f, Hex(0x0b0e14));
    im.Fill(Box({0.39f, 0.6f}, {0.07f, 0.07f}, 0.01f), Hex(0xe0b040));
    // The door ends at 0.72 + 0.14 = 0.86, level with the foot of the walls at 0.66 + 0.2.
    im.Fill(Box({0.61f, 0.72f}, {0.07f, 0.14f}, 0.01f), Hex(0x0b0e14));
    if (!im.Save((out / "app" / "Hushwood.png").string())) return 1;
    ++written;
  }
  // Reached only when every save succeeded, so the count covers the complete set.
  std::printf("gen_icons: %d pictures in %s\n", written, out.string().c_str());
  return 0;
}
