// Drawing a frame makes no allocation of ours once the scene is on the GPU: batched and
// single renderers, every kind of light, smoke, the overlay and a second camera.
#include <gtest/gtest.h>

#include "support/CountingNew.h"
#include "RenderTestUtil.h"
#include "engine/render/ParticleSystem.h"
#include "engine/system/DebugDraw.h"

namespace {

using hw::LightType;

class FrameCost : public hw::test::RenderFixture {};

TEST_F(FrameCost, DrawingAFrameAllocatesNothing) {
  if (!hw::test::kCountingNew) GTEST_SKIP() << "allocations are not counted under the sanitizer";
  MakeCamera({0, 2, -8}, {10, 0, 0});
  auto* peep = MakeCamera({3, 1, -3});
  peep->gameObject->tag.clear();
  peep->rect = {0.7f, 0.0f, 0.3f, 0.3f};
  peep->depth = 1.0f;
  for (int i = 0; i < 40; ++i) {
    auto* r = MakeBox({float(i % 8) - 4.0f, 0, float(i / 8)}, {0.8f, 0.5f, 0.3f, 1}, {0.6f, 0.6f, 0.6f});
    r->isStatic = i % 2 == 0;
  }
  renderer->RebuildStaticBatches();
  MakeLight(LightType::Directional, {0, 10, 0})->shadows = true;
  MakeLight(LightType::Point, {0, 2, -2}, 2.0f);
  MakeLight(LightType::Spot, {0, 1, -4}, 3.0f)->spotAngle = 40.0f;
  auto* smoke = hw::GameObject::Create("Smoke")->AddComponent<hw::ParticleSystem>();
  smoke->ApplyPreset(hw::ParticlePreset::Smoke);
  smoke->Play();
  hw::DebugDraw::enabled = true;
  for (int i = 0; i < 30; ++i) world->Step(1.0 / 60.0);  // uploads, shader variants, particles at their cap

  const long before = hw::test::Allocations();
  for (int i = 0; i < 30; ++i) renderer->LateFrame();  // draws, then spends the frame's 2D list
  const long made = hw::test::Allocations() - before;
  hw::DebugDraw::enabled = false;
  EXPECT_EQ(made, 0);
  EXPECT_GT(renderer->Stats().drawCalls, 3);
}

}  // namespace
