// What handing work to the main loop costs a frame, and that a remote switch waiting on a
// server that never answers costs the frame nothing.
#include <benchmark/benchmark.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/tasks/MainThreadQueue.h"
#include "engine/tasks/Time.h"
#include "game/menus/AdBlock.h"
#include "support/LoopbackHttp.h"

namespace {

// The queue with nothing in it, once a frame; arg 1: in lockstep (headless).
void BM_MainThreadQueueIdle(benchmark::State& state) {
  hw::MainThreadQueue::SetLockstep(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(hw::MainThreadQueue::RunPending());
  hw::MainThreadQueue::SetLockstep(false);
}
BENCHMARK(BM_MainThreadQueueIdle)->Arg(0)->Arg(1);

// Posting and running reports; reported per report.
void BM_MainThreadQueuePostAndRun(benchmark::State& state) {
  const int n = int(state.range(0));
  int ran = 0;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) hw::MainThreadQueue::Post([&ran] { ++ran; });
    hw::MainThreadQueue::RunPending();
  }
  benchmark::DoNotOptimize(ran);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MainThreadQueuePostAndRun)->Arg(1)->Arg(16);

// A frame with the ad switch waiting on a server that takes the request and never answers
// (arg 1), against the same frame with no request (arg 0).
void BM_FrameWhileTheAdSwitchWaits(benchmark::State& state) {
  hw::test::LoopbackHttp silent(hw::test::LoopbackHttp::Mode::Silent);
  hw::World world;
  world.CreateScene("Bench");
  hw::Time::fixedDeltaTime = 1.0f;
  AdBlock::askedThisRun = state.range(0) == 0;
  auto* s = hw::GameObject::Create("Switch")->AddComponent<AdBlock>();
  s->blockLinkAndroid = s->blockLinkIOS = silent.Url();
  s->timeoutSeconds = 30.0f;
  world.Step(1.0 / 60.0);
  for (auto _ : state) world.Step(1.0 / 60.0);
  state.counters["waiting"] = s->Asked() ? 1 : 0;
  AdBlock::askedThisRun = false;
}
BENCHMARK(BM_FrameWhileTheAdSwitchWaits)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
