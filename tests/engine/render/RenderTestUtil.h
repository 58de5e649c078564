/*
 * Gives each test an offscreen window and a way to look at single pixels of what was drawn in it.
 * SetUp opens the window and TearDown closes it; in between a test places objects with the Make
 * functions, calls Frame, and probes the result. Frame steps the world and refills `pixels`, `w`
 * and `h`, which the probes read, so a change to the scene shows up only after another Frame. The
 * probes need at least one Frame before them, as there are no pixels until then.
 */
#pragma once
// The shared offscreen window with a scene, builders of what it draws, and pixel probes of the
// drawn frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "support/OffscreenWindow.h"

namespace hw::test {

class RenderFixture : public ::testing::Test, protected OffscreenWindow {
 protected:
  static constexpr int kW = 320, kH = 240;

  void SetUp() override { ASSERT_TRUE(Open({kW, kH, "Render"})) << Error(); }
  void TearDown() override { Close(); }

  hw::Camera* MakeCamera(glm::vec3 pos = {0, 0, -5}, glm::vec3 euler = {0, 0, 0}) {
    auto* g = hw::GameObject::Create("Main Camera");
    g->tag = "MainCamera";
    g->transform->SetPosition(pos);
    g->transform->SetEulerAngles(euler);
    auto* c = g->AddComponent<hw::Camera>();
    // Black, so that tests can compare empty pixels with zero.
    c->backgroundColor = {0, 0, 0, 1};
    return c;
  }
  hw::MeshRenderer* MakeBox(glm::vec3 pos, glm::vec4 color = {1, 1, 1, 1}, glm::vec3 size = {1, 1, 1}) {
    auto* g = hw::GameObject::Create("Box");
    g->transform->SetPosition(pos);
    auto* r = g->AddComponent<hw::MeshRenderer>();
    r->SetPrimitive(hw::PrimitiveShape::Box, size);
    r->SetColor(color);
    return r;
  }
  hw::Light* MakeLight(hw::LightType type, glm::vec3 pos, float intensity = 1.0f, float range = 10.0f) {
    auto* g = hw::GameObject::Create("Light");
    g->transform->SetPosition(pos);
    auto* l = g->AddComponent<hw::Light>();
    l->type = type;
    l->intensity = intensity;
    l->range = range;
    return l;
  }

  // Draws one frame and reads it back.
  void Frame() {
    world->Step(1.0 / 60.0);
    // A failed read ends this helper, not the test that called it, as a fatal assertion returns
    // only from its own function.
    ASSERT_TRUE(renderer->ReadPixels(pixels, w, h));
  }
  glm::vec3 At(float x, float y) const {
    // Fractions are cut off and points outside the frame read the nearest edge pixel. At(80, 60)
    // in a frame 320 wide starts at byte (60 x 320 + 80) x 4 = 77120.
    int ix = std::clamp(int(x), 0, w - 1), iy = std::clamp(int(y), 0, h - 1);
    const uint8_t* p = &pixels[(size_t(iy) * size_t(w) + size_t(ix)) * 4];
    return glm::vec3(p[0], p[1], p[2]) / 255.0f;
  }
  glm::vec3 At(glm::vec3 screen) const { return At(screen.x, screen.y); }
  float Brightness(glm::vec3 screen) const {
    glm::vec3 c = At(screen);
    return (c.r + c.g + c.b) / 3.0f;
  }
  // Pixels that differ from the top-left corner's colour.
  int CountNotBackground() const {
    // Relies on the top-left corner being empty; an object covering it would turn the count round.
    // Alpha is ignored.
    int n = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
      if (pixels[i] != pixels[0] || pixels[i + 1] != pixels[1] || pixels[i + 2] != pixels[2]) ++n;
    return n;
  }

  // Four bytes to a pixel, row after row from the top.
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
};

}  // namespace hw::test
