// Whole frames of a 300-box scene at 1280x720 through the offscreen driver (EGL, llvmpipe
// here): frame time, draw calls and triangles, with the boxes moving (merged every frame) and
// static (batched once).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "BenchWindow.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"

namespace {

// Arg 0: moving boxes, merged by look every frame; 1: static boxes batched; 2: batched, with
// the sun's shadows.
void BM_Render300Boxes(benchmark::State& state) {
  const bool batched = state.range(0) >= 1;
  const bool shadows = state.range(0) >= 2;
  hw::Window window;
  if (!hw::bench::OpenBenchWindow(window, state)) return;
  {
    hw::Time::Reset();
    hw::RenderSettings::Reset();
    hw::World world;
    world.CreateScene("Bench");
    auto* renderer = world.AddModule<hw::Renderer>(&window);
    renderer->present = false;

    auto* cg = hw::GameObject::Create("Main Camera");
    cg->tag = "MainCamera";
    cg->transform->SetPosition({0, 14, -26});
    cg->transform->SetEulerAngles({28, 0, 0});
    cg->AddComponent<hw::Camera>()->farClip = 200.0f;
    auto* ground = hw::GameObject::Create("Ground")->AddComponent<hw::MeshRenderer>();
    ground->SetPrimitive(hw::PrimitiveShape::Plane, {80, 0, 80});
    ground->SetColor({0.35f, 0.45f, 0.3f, 1});
    // Five colours, as a town has a few wall and roof materials.
    const glm::vec4 colours[5] = {{0.8f, 0.7f, 0.6f, 1}, {0.6f, 0.3f, 0.2f, 1}, {0.5f, 0.5f, 0.55f, 1},
                                  {0.9f, 0.9f, 0.85f, 1}, {0.3f, 0.35f, 0.5f, 1}};
    for (int i = 0; i < 300; ++i) {
      int x = i % 20, z = i / 20;
      auto* g = hw::GameObject::Create("Box");
      float height = 1.0f + float((i * 7) % 5) * 0.5f;
      g->transform->SetPosition({float(x - 10) * 2.2f, height * 0.5f, float(z) * 2.2f});
      g->transform->SetEulerAngles({0, float((i * 37) % 90), 0});
      auto* r = g->AddComponent<hw::MeshRenderer>();
      r->SetPrimitive(hw::PrimitiveShape::Box, {1.4f, height, 1.4f});
      r->SetColor(colours[i % 5]);
      r->isStatic = batched;
    }
    auto* sun = hw::GameObject::Create("Sun");
    sun->transform->SetEulerAngles({50, 30, 0});
    auto* sl = sun->AddComponent<hw::Light>();
    sl->type = hw::LightType::Directional;
    sl->shadows = shadows;
    for (int i = 0; i < 4; ++i) {
      auto* lg = hw::GameObject::Create("Lamp");
      lg->transform->SetPosition({float(i - 2) * 10.0f, 3, 8});
      auto* l = lg->AddComponent<hw::Light>();
      l->color = {1, 0.8f, 0.5f, 1};
      l->intensity = 1.5f;
      l->range = 10.0f;
    }
    if (batched) renderer->RebuildStaticBatches();
    for (int i = 0; i < 3; ++i) world.Step(1.0 / 60.0);  // uploads happen in the first frames
    renderer->Finish();
    for (auto _ : state) {
      world.Step(1.0 / 60.0);
      renderer->Finish();
    }
    state.counters["draw_calls"] = renderer->Stats().drawCalls;
    state.counters["triangles"] = renderer->Stats().triangles;
    state.counters["cpu_ms"] = renderer->Stats().cpuMs;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  }
  window.Close();
}
BENCHMARK(BM_Render300Boxes)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
