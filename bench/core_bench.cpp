// The frame loop's own cost: scripts that do nothing, tasks that wait a frame, and components
// with no per-frame hook at all (which must cost nothing).
#include <benchmark/benchmark.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"

namespace {

struct Idle : hw::Component {
  void OnUpdate() override { benchmark::DoNotOptimize(this); }
};

// What a mesh renderer or a collider is to the frame loop: registered, no per-frame hook.
struct BenchProp : hw::Component {};
struct BenchWalker : hw::Component {
  void OnUpdate() override { benchmark::DoNotOptimize(this); }
  void OnLateUpdate() override { benchmark::DoNotOptimize(this); }
};
HW_COMPONENT(BenchProp) {}
HW_COMPONENT(BenchWalker) {}

struct Waiter : hw::Component {
  hw::Task Loop() {
    while (true) co_await hw::NextFrame();
  }
};

// 10,000 scripts with a per-frame hook each; reported per script.
void BM_FrameWith10kIdleScripts(benchmark::State& state) {
  hw::World world;
  world.CreateScene("Bench");
  hw::Time::fixedDeltaTime = 1.0f;  // no physics steps in this measurement
  for (int i = 0; i < 10000; ++i) hw::GameObject::Create("s")->AddComponent<Idle>();
  world.Step(1.0 / 60.0);
  for (auto _ : state) world.Step(1.0 / 60.0);
  state.counters["ns_per_script"] =
      benchmark::Counter(double(state.iterations()) * 10000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWith10kIdleScripts)->Unit(benchmark::kMicrosecond);

// 1,000 tasks resumed every frame; reported per resumed task.
void BM_FrameWith1kWaitingTasks(benchmark::State& state) {
  hw::World world;
  world.CreateScene("Bench");
  hw::Time::fixedDeltaTime = 1.0f;
  auto* w = hw::GameObject::Create("w")->AddComponent<Waiter>();
  for (int i = 0; i < 1000; ++i) w->StartTask(w->Loop());
  world.Step(1.0 / 60.0);
  for (auto _ : state) world.Step(1.0 / 60.0);
  state.counters["ns_per_task"] =
      benchmark::Counter(double(state.iterations()) * 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWith1kWaitingTasks)->Unit(benchmark::kMicrosecond);

// The whole picture in one frame: 10,000 idle scripts and 1,000 tasks waiting a frame.
void BM_FrameWith10kScriptsAnd1kTasks(benchmark::State& state) {
  hw::World world;
  world.CreateScene("Bench");
  hw::Time::fixedDeltaTime = 1.0f;
  for (int i = 0; i < 10000; ++i) hw::GameObject::Create("s")->AddComponent<Idle>();
  auto* w = hw::GameObject::Create("w")->AddComponent<Waiter>();
  for (int i = 0; i < 1000; ++i) w->StartTask(w->Loop());
  world.Step(1.0 / 60.0);
  for (auto _ : state) world.Step(1.0 / 60.0);  // the Time column is the whole frame
}
BENCHMARK(BM_FrameWith10kScriptsAnd1kTasks)->Unit(benchmark::kMicrosecond);

// A town's shape: a dozen scripts that act each frame among props (arg: how many, the town
// has about 2,270). The time per frame should not grow with the props.
void BM_FrameWithProps(benchmark::State& state) {
  hw::World world;
  world.CreateScene("Bench");
  hw::Time::fixedDeltaTime = 1.0f / 60.0f;  // one physics step a frame, as in play
  for (int64_t i = 0; i < state.range(0); ++i) hw::GameObject::Create("p")->AddComponent<BenchProp>();
  for (int i = 0; i < 12; ++i) hw::GameObject::Create("w")->AddComponent<BenchWalker>();
  world.Step(1.0 / 60.0);
  for (auto _ : state) world.Step(1.0 / 60.0);
  state.counters["listed"] = double(world.ScriptCount());
}
BENCHMARK(BM_FrameWithProps)->Arg(0)->Arg(2270)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
