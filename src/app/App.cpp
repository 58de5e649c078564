#include "app/App.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Options.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/storage/File.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Settings.h"
#include "engine/system/Device.h"
#include "engine/system/Log.h"
#include "engine/system/Random.h"
#include "engine/tasks/Time.h"

namespace hw::app {

namespace {

struct FrameStats {
  std::vector<double> ms;
  void Print(uint64_t frames) const {
    if (ms.empty()) return;
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    double median = s[s.size() / 2];
    double p99 = s[std::min(s.size() - 1, size_t(double(s.size()) * 0.99))];
    std::printf("frames: %llu, cpu per frame: median %.3f ms, p99 %.3f ms\n", (unsigned long long)frames, median, p99);
  }
};

int RunHeadless(const Options& o) {
  World& world = World::Get();
  uint64_t maxFrames = o.frames.value_or(0);
  if (!o.frames && !o.seconds) maxFrames = 600;  // ten seconds of a 60 Hz frame
  FrameStats stats;
  stats.ms.reserve(size_t(std::min<uint64_t>(maxFrames ? maxFrames : 100000, 1u << 22)));
  uint64_t frames = 0;
  double gameSeconds = 0.0;
  while (true) {
    if (maxFrames && frames >= maxFrames) break;
    if (o.seconds && gameSeconds >= *o.seconds - 1e-9) break;
    if (Device::QuitRequested()) break;
    auto t0 = std::chrono::steady_clock::now();
    world.Step(o.frameTime);
    auto t1 = std::chrono::steady_clock::now();
    stats.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    ++frames;
    gameSeconds += o.frameTime;
  }
  stats.Print(frames);
  return 0;
}

}  // namespace

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto opts = ParseOptions(args, error);
  if (!opts) {
    std::fprintf(stderr, "hushwood: %s\n", error.c_str());
    return 2;
  }
  const Options& o = *opts;
  if (o.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("hushwood %s\n", HW_VERSION);
    return 0;
  }
  if (!o.userDir.empty()) Paths::SetPersistentDataPath(o.userDir);
  if (!o.dataDir.empty()) {
    if (!File::Exists(o.dataDir)) {
      std::fprintf(stderr, "hushwood: --data-dir %s does not exist\n", o.dataDir.c_str());
      return 2;
    }
    Paths::SetDataPath(o.dataDir);
  }
  SetLogFile(File::Join(Paths::PersistentDataPath(), "hushwood.log"));
  Settings::Open(File::Join(Paths::PersistentDataPath(), "settings.db"));
  Random::Seed(o.seed);

  World world;
  if (o.headless) Time::fixedDeltaTime = 0.02f;

  if (!SceneManager::Exists(o.scene)) {
    std::fprintf(stderr, "hushwood: no scene named '%s'\n", o.scene.c_str());
    return 2;
  }
  if (!SceneManager::LoadSceneNow(o.scene, &error)) {
    std::fprintf(stderr, "hushwood: %s\n", error.c_str());
    return 2;
  }
  int rc = RunHeadless(o);
  world.UnloadAll();
  Settings::Close();
  return rc;
}

}  // namespace hw::app
