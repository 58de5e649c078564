// The same scene drawn through desktop GL 3.3 core and through OpenGL ES 3.0 (a phone's API):
// one set of shader texts behind a per-API preamble must give the same picture, up to the small
// rounding differences of two drivers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Draw2D.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Picture.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkyDome.h"
#include "engine/scene/GameObject.h"
#include "support/OffscreenWindow.h"

namespace {

// Renders one fixed scene through both APIs and compares the two images pixel by pixel. Draw opens
// an offscreen window for the API asked, builds the scene, steps six frames and copies the last
// into a Frame. Compare reduces two Frames to a Diff, which the first test holds to its limits.
// Two checks guard the comparison itself: DistinctColours rejects a nearly blank picture, and the
// second test shows that a shifted one breaks the limit. Render settings and the sky are static,
// so Draw sets them again on every call.
constexpr int kW = 320, kH = 240;

struct Frame {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  // Holds what the window reports, not what was asked for, so the test can tell if both pictures
  // came from the same API.
  bool gles = false;
};

// What a case turns on besides the common scene.
struct Case {
  const char* name;
  hw::FogMode fog;
  // Kept apart from the mode, because a mode is set even when fog is off.
  bool fogOn;
  bool sky;
  bool shadows;
};

std::string TexturePath() {
  // The static initialiser runs once, so the file is written on the first call and later draws
  // load the same picture.
  static std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "hw_gles_tex.png").string();
    hw::Picture pic;
    pic.width = pic.height = 8;
    pic.rgba.resize(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        uint8_t* px = &pic.rgba[size_t(y * 8 + x) * 4];
        // Squares are 2 pixels wide: x = 0 and 1 on the top row give an even sum and the warm
        // colour, x = 2 and 3 an odd one and the blue.
        bool check = ((x / 2) + (y / 2)) % 2 == 0;
        px[0] = check ? 230 : 30;
        px[1] = check ? 180 : 60;
        px[2] = check ? 40 : 200;
        px[3] = 255;
      }
    hw::SavePng(p, pic);
    return p;
  }();
  return path;
}

hw::MeshRenderer* Box(glm::vec3 pos, glm::vec4 color, glm::vec3 size, bool isStatic = false) {
  auto* g = hw::GameObject::Create("Box");
  g->transform->SetPosition(pos);
  auto* r = g->AddComponent<hw::MeshRenderer>();
  r->SetPrimitive(hw::PrimitiveShape::Box, size);
  r->SetColor(color);
  r->isStatic = isStatic;
  return r;
}

hw::Light* AddLight(hw::LightType type, glm::vec3 pos, glm::vec3 euler, glm::vec4 color, float intensity) {
  auto* g = hw::GameObject::Create("Light");
  g->transform->SetPosition(pos);
  g->transform->SetEulerAngles(euler);
  auto* l = g->AddComponent<hw::Light>();
  l->type = type;
  l->color = color;
  l->intensity = intensity;
  l->range = 12.0f;
  return l;
}

// Opens a context of the API asked, builds the scene, draws a few frames and reads the last.
bool Draw(bool gles, const Case& c, Frame& out, std::string& err) {
  // The window is local and ends with this call, so whatever the tests need must be copied into
  // out.
  hw::test::OffscreenWindow win;
  hw::test::OffscreenWindow::Options o;
  o.width = kW;
  o.height = kH;
  o.scene = "Gles";
  o.gles = gles;
  // The comma expression stores the reason in err and then returns false.
  if (!win.Open(o)) return err = win.Error(), false;
  out.gles = win.window.Gles();

  hw::RenderSettings::ambientMode = hw::AmbientMode::Trilight;
  hw::RenderSettings::ambientSkyColor = {0.35f, 0.4f, 0.5f};
  hw::RenderSettings::ambientEquatorColor = {0.25f, 0.25f, 0.2f};
  hw::RenderSettings::ambientGroundColor = {0.1f, 0.08f, 0.05f};
  hw::RenderSettings::fogEnabled = c.fogOn;
  hw::RenderSettings::fogMode = c.fog;
  hw::RenderSettings::fogColor = {0.5f, 0.55f, 0.6f};
  // Linear fog uses start and end, the exponential modes use density. Setting all three lets one
  // scene serve every case. The far box is about 21 m ahead, so linear fog covers roughly (21 - 4)
  // / (30 - 4) = 65% of it.
  hw::RenderSettings::fogStart = 4.0f;
  hw::RenderSettings::fogEnd = 30.0f;
  hw::RenderSettings::fogDensity = 0.05f;
  hw::SkyDome::enabled = c.sky;
  hw::SkyDome::sunColor = {1.0f, 0.9f, 0.7f};
  hw::SkyDome::sunDirection = glm::normalize(glm::vec3(0.3f, 0.5f, 0.8f));

  auto* camObj = hw::GameObject::Create("Main Camera");
  camObj->tag = "MainCamera";
  camObj->transform->SetPosition({0, 4, -9});
  camObj->transform->LookAt({0, 0.5f, 2});
  auto* cam = camObj->AddComponent<hw::Camera>();
  cam->backgroundColor = {0.05f, 0.05f, 0.1f, 1};

  Box({0, -0.1f, 4}, {0.8f, 0.8f, 0.75f, 1}, {14, 0.2f, 20}, true);  // the ground
  Box({-2.5f, 1, 2}, {0.9f, 0.2f, 0.2f, 1}, {1.5f, 2, 1.5f}, true);
  Box({2.5f, 0.75f, 4}, {0.2f, 0.8f, 0.3f, 1}, {1, 1.5f, 3});
  Box({0, 1.5f, 12}, {0.3f, 0.4f, 0.9f, 1}, {6, 3, 1});  // far: fog shows on it
  hw::MeshRenderer* textured = Box({0, 0.6f, 0}, {1, 1, 1, 1}, {1.2f, 1.2f, 1.2f});
  textured->material->texture = TexturePath();
  hw::MeshRenderer* glow = Box({-1, 2.5f, 6}, {0.1f, 0.1f, 0.1f, 1}, {0.5f, 0.5f, 0.5f});
  // The base colour is nearly black, so what shows on this box is mainly its emission.
  glow->material->emission = {0.9f, 0.6f, 0.1f};

  hw::Light* sun = AddLight(hw::LightType::Directional, {0, 10, 0}, {50, 30, 0}, {1, 0.95f, 0.85f, 1}, 1.0f);
  sun->shadows = c.shadows;
  AddLight(hw::LightType::Point, {2, 2, 1}, {0, 0, 0}, {1, 0.4f, 0.1f, 1}, 2.0f);
  hw::Light* spot = AddLight(hw::LightType::Spot, {-3, 4, -1}, {60, 20, 0}, {0.3f, 0.5f, 1, 1}, 3.0f);
  spot->spotAngle = 40.0f;

  auto* fx = hw::GameObject::Create("Sparks");
  fx->transform->SetPosition({1, 1, 1});
  auto* ps = fx->AddComponent<hw::ParticleSystem>();
  ps->ApplyPreset(hw::ParticlePreset::Sparks);
  ps->seed = 7;
  ps->Play();

  // Has to come after the boxes are created, so that the static ones, the ground and the red box,
  // are there to be batched. The others are drawn singly, which puts both paths in the picture.
  win.renderer->RebuildStaticBatches();
  for (int i = 0; i < 6; ++i) {
    // The 2D layer: a plain quad and a half-transparent one over the scene.
    hw::Draw2D::Rect(0, {10, 10}, {60, 30}, {1, 1, 1, 1});
    // The 2D list is spent with each frame, so both quads are queued again before every step.
    // Queued once, they would be missing from the frame that is read.
    hw::Draw2D::Rect(0, {250, 200}, {310, 230}, {0, 0, 0, 0.5f});
    win.world->Step(1.0 / 60.0);
  }
  if (!win.renderer->ReadPixels(out.rgba, out.w, out.h)) return err = "no pixels read", false;
  return true;
}

// The share of pixels whose largest channel difference passes tolerance, and the mean difference.
struct Diff {
  // A fraction from 0 to 1, whereas mean and largest are in colour levels from 0 to 255.
  double overTolerance = 0;
  double mean = 0;
  int largest = 0;
};

Diff Compare(const Frame& a, const Frame& b, int tolerance) {
  Diff d;
  // The loop runs over a's pixels and uses the same index in b, so both frames must have the same
  // size and not be empty. The first test asserts equal width and height beforehand.
  size_t over = 0, n = a.rgba.size() / 4;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    int worst = 0;
    // A pixel counts by its worst colour channel, and alpha is ignored. (10, 20, 30) against (12,
    // 20, 23) gives 7, which is over a tolerance of 6.
    for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(int(a.rgba[i * 4 + ch]) - int(b.rgba[i * 4 + ch])));
    sum += worst;
    if (worst > tolerance) ++over;
    d.largest = std::max(d.largest, worst);
  }
  d.overTolerance = double(over) / double(n);
  d.mean = sum / double(n);
  return d;
}

// Distinct colours: a blank or one-colour frame would match itself and prove nothing.
int DistinctColours(const Frame& f) {
  std::vector<uint32_t> seen;
  // Looks at every seventh pixel and stops at 64 colours, which keeps the linear search below
  // short.
  for (size_t i = 0; i < f.rgba.size() && seen.size() < 64; i += 4 * 7) {
    // Keeps the top 4 bits of each channel, so close shades mostly merge into one. (230, 180, 40)
    // becomes 14, 11, 2.
    uint32_t c = uint32_t(f.rgba[i] >> 4) << 8 | uint32_t(f.rgba[i + 1] >> 4) << 4 | uint32_t(f.rgba[i + 2] >> 4);
    if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
  }
  return int(seen.size());
}

TEST(Gles, TheSameSceneLooksTheSameThroughDesktopGlAndGles) {
  // Together the cases cover all three fog modes, fog off, and both sky and shadows on and off.
  const Case cases[] = {
      {"shadows, no fog, sky", hw::FogMode::Linear, false, true, true},
      {"linear fog", hw::FogMode::Linear, true, false, true},
      {"exponential fog, no shadows", hw::FogMode::Exponential, true, false, false},
      {"exponential squared fog, sky", hw::FogMode::ExponentialSquared, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame gl, es;
    std::string err;
    ASSERT_TRUE(Draw(false, c, gl, err)) << "desktop GL: " << err;
    ASSERT_TRUE(Draw(true, c, es, err)) << "GLES: " << err;
    EXPECT_FALSE(gl.gles);
    EXPECT_TRUE(es.gles) << "the window reports the API it made";
    ASSERT_EQ(gl.w, es.w);
    ASSERT_EQ(gl.h, es.h);
    EXPECT_GT(DistinctColours(gl), 12) << "the scene draws something worth comparing";
    Diff d = Compare(gl, es, 6);
    std::printf("[gles] %-30s mean %.3f, largest %d, over 6: %.4f%%\n", c.name, d.mean, d.largest,
                d.overTolerance * 100.0);
    EXPECT_LT(d.mean, 1.0) << "per-pixel difference on average";
    // 0.005 of 320 by 240 pixels is 384, so a few edge pixels may differ but not a whole object.
    EXPECT_LT(d.overTolerance, 0.005) << "pixels that differ by more than rounding";
  }
}

// A fragment of the picture moved by a few pixels must fail the comparison: the test above would
// otherwise pass on two frames that only share their colours.
TEST(Gles, TheComparisonCatchesAShiftedPicture) {
  Frame gl;
  std::string err;
  ASSERT_TRUE(Draw(false, {"plain", hw::FogMode::Linear, false, false, true}, gl, err)) << err;
  Frame shifted = gl;
  for (int y = 0; y < gl.h; ++y)
    for (int x = 0; x < gl.w; ++x) {
      // Each pixel takes the colour 4 to its right, which moves the picture left. The last columns
      // repeat the edge: x = 317 would read 321 and is held at 319.
      int sx = std::min(gl.w - 1, x + 4);
      for (int ch = 0; ch < 4; ++ch)
        shifted.rgba[(size_t(y) * gl.w + x) * 4 + ch] = gl.rgba[(size_t(y) * gl.w + sx) * 4 + ch];
    }
  Diff d = Compare(gl, shifted, 6);
  // This is the limit and tolerance of the test above, turned round. If either changes there, it
  // must change here too, or this no longer shows that the limit catches anything.
  EXPECT_GT(d.overTolerance, 0.005);
}

}  // namespace
