/*
 * Runs the game from the command line: options become a run configuration, the stores and the game
 * are brought up, a scene is loaded, and a tour, a script or a plain frame loop drives it to an
 * exit code. Options are parsed first, then overlaid by what a script or a tour asks for. The data
 * paths must be set before the log and the settings store are opened, because both are placed
 * under them. Scripted input is queued by the host object and handed over inside the next frame,
 * while the plain loop times each frame and prints a summary.
 */
#include "app/App.h"

#include <algorithm>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "app/Game.h"
#include "app/Options.h"
#include "app/ScriptRunner.h"
#include "app/Tour.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/StateQuery.h"
#include "engine/scene/World.h"
#include "engine/storage/File.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Settings.h"
#include "engine/system/Device.h"
#include "engine/system/GameEntry.h"
#include "engine/system/Log.h"
#include "engine/system/Random.h"
#include "engine/tasks/Time.h"

namespace hw::app {

namespace {

// The main thread's own CPU time: with work on other threads (the settings writer, the save
// writer, background loads) and other processes on the machine, it and the wall time differ.
double ThreadCpuMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// Taken as the program is loaded, before main: a fresh run's start, for its first frame's time.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

// The samples of one run, where wallMs and cpuMs grow together, one entry each per counted frame.
// Print relies on that: it checks only wallMs for being empty before it indexes both.
struct FrameStats {
  std::vector<double> wallMs;
  std::vector<double> cpuMs;
  double firstFrameMs = 0.0;  // from the process's start to the end of its first frame
  void Print(uint64_t frames) const {
    if (wallMs.empty()) return;
    // Takes its vector by value, so sorting leaves the recorded order alone. With 600 samples the
    // median is index 300 and p99 is index 594; with a single sample both are index 0.
    auto medianP99 = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return std::pair(v[v.size() / 2], v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))]);
    };
    auto [cpuMedian, cpuP99] = medianP99(cpuMs);
    auto [wallMedian, wallP99] = medianP99(wallMs);
    std::printf(
        "frames: %llu, cpu per frame: median %.3f ms, p99 %.3f ms; wall per frame: median %.3f ms, p99 %.3f ms; "
        "first frame %.0f ms after start\n",
        (unsigned long long)frames, cpuMedian, cpuP99, wallMedian, wallP99, firstFrameMs);
  }
};

// Runs frames: a fixed frame time headless, real time in a window.
int RunLoop(Game& game, const Options& o) {
  uint64_t maxFrames = o.frames.value_or(0);
  if (!game.Windowed() && !o.frames && !o.seconds) maxFrames = 600;  // ten seconds of a 60 Hz frame
  FrameStats stats;
  // Reserved up front so that the vectors need not reallocate inside the loop. An open-ended run
  // reserves 100000 entries, and a huge frame limit is capped at 1 << 22, or 4194304.
  stats.wallMs.reserve(size_t(std::min<uint64_t>(maxFrames ? maxFrames : 100000, 1u << 22)));
  stats.cpuMs.reserve(stats.wallMs.capacity());
  uint64_t frames = 0;
  double gameSeconds = 0.0;
  auto last = std::chrono::steady_clock::now();
  while (true) {
    if (maxFrames && frames >= maxFrames) break;
    // The small tolerance absorbs rounding in the summed frame times. Sixty additions of 1/60 may
    // land just under 1.0, and without it a one-second run could take a 61st frame.
    if (o.seconds && gameSeconds >= *o.seconds - 1e-9) break;
    double dt = o.frameTime;
    auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadCpuMs();
    if (game.Windowed()) {
      // A long stall is cut to 0.1 s of game time: after a two-second hang the game advances by
      // 0.1, not 2. The recorded wall time is not cut.
      dt = std::min(0.1, std::chrono::duration<double>(t0 - last).count());
      last = t0;
    }
    if (!game.Frame(dt)) break;
    auto t1 = std::chrono::steady_clock::now();
    // Paused frames count towards neither the statistics nor the frame and second limits, so a
    // limited run does not use up its length while paused.
    if (!game.Paused()) {
      stats.wallMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      stats.cpuMs.push_back(ThreadCpuMs() - c0);
      if (frames == 0) stats.firstFrameMs = std::chrono::duration<double, std::milli>(t1 - kProcessStart).count();
      ++frames;
      gameSeconds += dt;
    }
  }
  stats.Print(frames);
  if (!o.screenshot.empty() && !game.SaveScreenshot(o.screenshot)) {
    std::fprintf(stderr, "hushwood: cannot write the screenshot %s\n", o.screenshot.c_str());
    return 2;
  }
  return 0;
}

// The running game as scripted play sees it.
class GameScriptHost : public ScriptHost {
 public:
  GameScriptHost(Game& game, double frameTime, std::string shotDir)
      : game_(game), frameTime_(frameTime), shotDir_(std::move(shotDir)) {}
  // Runs one frame and hands over everything queued since the last one from inside the frame's
  // callback. Each queue is emptied as it is delivered, so no event is given twice, and keys and
  // touches keep the order in which they were queued.
  void StepFrame() override {
    game_.Frame(frameTime_, [this] {
      // Look input lasts one frame, so it is given after the frame's input is read.
      if (pendingLook_ != glm::vec2(0.0f)) Input::InjectLook(pendingLook_);
      pendingLook_ = glm::vec2(0.0f);
      for (auto [key, down] : pendingKeys_) Input::InjectKey(key, down);
      pendingKeys_.clear();
      for (const PendingTouch& t : pendingTouches_) Input::InjectTouch(t.id, t.phase, t.position);
      pendingTouches_.clear();
    });
  }
  bool SetStick(float x, float y, std::string&) override {
    Input::SetAxis(Input::StickXName(), x);
    Input::SetAxis(Input::StickYName(), y);
    return true;
  }
  bool Look(float yaw, float pitch, std::string&) override {
    // Several looks before one frame add up: yaw 10 and then yaw 5 turn by 15 in that frame.
    pendingLook_ += glm::vec2(yaw, -pitch);  // look input is "up"; script pitch is "down", as angles are
    return true;
  }
  // Tries the name as a path first and then as a plain object name. The button is pressed or
  // released at once, not queued for the next frame as keys and touches are.
  bool UseControl(const std::string& name, Control c, std::string& error) override {
    GameObject* g = GameObject::FindByPath(name);
    if (!g) g = GameObject::Find(name);
    Button* b = g ? g->GetComponent<Button>() : nullptr;
    if (!b) {
      error = "no HUD control '" + name + "' (an object with a Button)";
      return false;
    }
    if (c == Control::Press) {
      b->Press();
    } else {
      b->Release();
    }
    return true;
  }
  bool Key(const std::string& keyName, bool down, std::string& error) override {
    const SDL_Scancode key = SDL_GetScancodeFromName(keyName.c_str());
    if (key == SDL_SCANCODE_UNKNOWN) {
      error = "no key named '" + keyName + "' (SDL key names: Escape, Return, Up, Down, ...)";
      return false;
    }
    pendingKeys_.emplace_back(key, down);
    return true;
  }
  bool Touch(int64_t id, Finger phase, float x, float y, std::string&) override {
    const TouchPhase p = phase == Finger::Down ? TouchPhase::Began : phase == Finger::Move ? TouchPhase::Moved : TouchPhase::Ended;
    pendingTouches_.push_back({id, p, {x, y}});
    return true;
  }
  bool Screenshot(const std::string& name, std::string& error) override {
    // Reports success, so a script that takes screenshots can still pass without a folder.
    if (shotDir_.empty()) return true;  // screenshots only when a folder is given
    std::string path = File::Join(shotDir_, name + ".png");
    if (!game_.SaveScreenshot(path)) {
      error = "cannot write the screenshot " + path;
      return false;
    }
    return true;
  }

 private:
  Game& game_;
  glm::vec2 pendingLook_{0.0f};
  std::vector<std::pair<SDL_Scancode, bool>> pendingKeys_;
  struct PendingTouch {
    int64_t id;
    TouchPhase phase;
    glm::vec2 position;
  };
  std::vector<PendingTouch> pendingTouches_;
  double frameTime_;
  std::string shotDir_;
};

// A path that cannot be opened leaves the stream failed, so the result is false. Binary mode keeps
// the text's line ends as they are.
bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  return bool(f);
}

}  // namespace

// Returns 2 for bad options and for failures to set up or load; otherwise the code comes from the
// tour, the script or the loop.
int Main(int argc, char** argv, GameEntry& entry) {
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
  // The copy takes the overrides of the script and the tour, while o keeps what the command line
  // said, so later tests can still tell the two apart.
  Options run = o;
  Script script;
  if (!o.script.empty()) {
    std::ifstream f(o.script, std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "hushwood: cannot read script %s\n", o.script.c_str());
      return 2;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    if (!ParseScript(ss.str(), o.script, script, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    if (!script.scene.empty()) run.scene = script.scene;
    if (script.haveSeed) run.seed = script.seed;
    // Unlike the scene and the seed, the script's frame time replaces the option's
    // unconditionally.
    run.frameTime = script.frameTime;
    if (script.freshUserDir) {
      char tmpl[] = "/tmp/hushwood-script-XXXXXX";
      // mkdtemp writes the folder's real name over the X's, so tmpl must be a writable array and
      // holds the final path afterwards.
      if (!mkdtemp(tmpl)) {
        std::fprintf(stderr, "hushwood: cannot make a fresh user folder\n");
        return 2;
      }
      run.userDir = tmpl;
    }
    if (!o.window) run.headless = true;
  }
  if (!o.tourDir.empty()) {
    run.headless = true;  // drawn offscreen
    // Looks through the raw arguments so that a scene named on the command line wins over the
    // tour's own.
    if (std::find(args.begin(), args.end(), "--scene") == args.end()) run.scene = entry.TourScene();
  }
  if (!run.userDir.empty()) Paths::SetPersistentDataPath(run.userDir);
  if (!o.dataDir.empty()) {
    if (!File::Exists(o.dataDir)) {
      std::fprintf(stderr, "hushwood: --data-dir %s does not exist\n", o.dataDir.c_str());
      return 2;
    }
    Paths::SetDataPath(o.dataDir);
  }
  SetLogFile(File::Join(Paths::PersistentDataPath(), "hushwood.log"));
  Settings::Open(File::Join(Paths::PersistentDataPath(), "settings.db"));
  Random::Seed(run.seed);
  for (auto& st : script.settings) {
    double d;
    char* end = nullptr;
    d = std::strtod(st.value.c_str(), &end);
    // A number only if unquoted and consumed to its last character by strtod: 12 is stored as an
    // int, 1.5 and 1e3 as floats, and 12abc or a quoted 12 as strings.
    bool numeric = !st.quoted && !st.value.empty() && end == st.value.c_str() + st.value.size();
    if (!numeric) {
      Settings::SetString(st.key, st.value);
    } else if (st.value.find_first_of(".eE") == std::string::npos) {
      Settings::SetInt(st.key, int(d));
    } else {
      Settings::SetFloat(st.key, float(d));
    }
  }

  if (run.scene.empty()) run.scene = entry.StartScene();
  Game game;
  if (!game.Start(run, entry, error)) {
    std::fprintf(stderr, "hushwood: %s\n", error.c_str());
    return 2;
  }
  if (!SceneManager::Exists(run.scene)) {
    std::fprintf(stderr, "hushwood: no scene named '%s'\n", run.scene.c_str());
    return 2;
  }
  if (!SceneManager::LoadSceneNow(run.scene, &error)) {
    std::fprintf(stderr, "hushwood: %s\n", error.c_str());
    return 2;
  }
  int rc;
  // A tour takes precedence when a script is given too; the script's settings have been stored by
  // then, but its steps are not run.
  if (!o.tourDir.empty()) {
    entry.BeginTour();
    rc = RunTour(game, entry.TourViews(), o.tourDir, run.frameTime);
  } else if (!o.script.empty()) {
    if (!o.screenshotDir.empty()) File::CreateDirectories(o.screenshotDir);
    GameScriptHost host(game, run.frameTime, o.screenshotDir);
    rc = RunScript(script, host);
    if (rc == 0) std::printf("%s: passed\n", o.script.c_str());
  } else {
    rc = RunLoop(game, run);
  }
  // The state is dumped before the scenes are unloaded, while there is still something to
  // describe. A failed write does not replace an earlier non-zero code.
  if (!o.dumpState.empty() && !WriteText(o.dumpState, DumpStateJson())) {
    std::fprintf(stderr, "hushwood: cannot write %s\n", o.dumpState.c_str());
    if (rc == 0) rc = 2;
  }
  World::Get().UnloadAll();
  // The store may lie in the script's fresh folder, so it is closed before that folder is removed.
  Settings::Close();
  SetLogFile("");
  if (script.freshUserDir) {
    std::error_code ec;  // a fresh folder is the script's own; nothing in it outlives the run
    std::filesystem::remove_all(run.userDir, ec);
  }
  return rc;
}

}  // namespace hw::app
