#pragma once
// The hidden 1280x720 offscreen window the drawing benchmarks share (the size of a phone's
// screen in landscape); a machine without GL skips the benchmark with the reason.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/render/Window.h"

namespace hw::bench {

inline bool OpenBenchWindow(hw::Window& window, benchmark::State& state) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  hw::WindowSettings ws;
  ws.width = 1280;
  ws.height = 720;
  if (const char* e = std::getenv("HW_BENCH_SIZE")) std::sscanf(e, "%dx%d", &ws.width, &ws.height);
  ws.hidden = true;
  ws.vsync = false;
  ws.highDpi = false;
  if (window.Open(ws)) return true;
  state.SkipWithError(("no GL: " + window.Error()).c_str());
  return false;
}

}  // namespace hw::bench
