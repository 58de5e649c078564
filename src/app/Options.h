#pragma once
// Command-line options of the hushwood program.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hw::app {

struct Options {
  std::string scene;  // empty: the game's start scene
  bool headless = false;
  bool window = false;          // force a window (rerun a script at real speed)
  bool gles = false;            // an OpenGL ES 3.0 context, as on a phone
  std::optional<uint64_t> frames;
  std::optional<double> seconds;
  double frameTime = 1.0 / 60.0;
  uint64_t seed = 1;
  std::string userDir;
  std::string dataDir;
  std::string screenshot;       // PNG of the last frame
  std::string screenshotDir;
  std::string script;
  std::string dumpState;
  std::string tourDir;
  int width = 0, height = 0;    // --size: the window (or offscreen picture) in pixels; 0: default
  std::string safeArea;         // --safe-area "L,T,R,B" pixels; empty: the platform's (HW_SAFE_AREA)
  double density = 0;           // --density: pixels per window unit; 0: the window's own
  bool help = false;
  bool version = false;
};

// Parses argv; on a bad flag returns nullopt and fills error with a one-line reason.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
const char* UsageText();

}  // namespace hw::app
