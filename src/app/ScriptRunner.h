#pragma once
// Scripted play: a text file that drives the game as a player would and asserts on state.
// The format is described in the README ("Scripted play").
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

namespace hw::app {

struct ScriptCommand {
  std::string name;               // "wait", "expect", ...
  std::vector<std::string> args;  // tokens after the name, quotes removed
  std::vector<bool> quoted;       // which args were "quoted"
  int line = 0;
};

struct Script {
  std::string file;
  // Set-up, applied before the scene loads.
  std::string scene;
  bool haveSeed = false;
  uint64_t seed = 1;
  bool freshUserDir = false;
  double frameTime = 1.0 / 60.0;
  struct Setting {
    std::string key, value;
    bool quoted;
    int line;
  };
  std::vector<Setting> settings;
  std::vector<ScriptCommand> commands;  // what runs once the scene is loaded
};

// Parses a script; on failure returns false and fills error as "FILE:LINE: reason".
bool ParseScript(const std::string& text, const std::string& file, Script& out, std::string& error);

// What the runner needs from the running game.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  virtual void StepFrame() = 0;
  virtual bool SetStick(float x, float y, std::string& error) = 0;
  virtual bool Look(float yawDegrees, float pitchDegrees, std::string& error) = 0;
  enum class Control { Press, Release };
  virtual bool UseControl(const std::string& objectName, Control c, std::string& error) = 0;
  virtual bool Screenshot(const std::string& name, std::string& error) = 0;
  // A keyboard key by its SDL name ("Escape", "Down", "Return"), down or up, as the next
  // frame reads it.
  virtual bool Key(const std::string& keyName, bool down, std::string& error) {
    (void)keyName;
    (void)down;
    error = "this host has no keyboard";
    return false;
  }
  // A finger by id going down, moving or lifting at a screen position in pixels (top-left
  // origin), as the next frame reads it; several in one frame are several fingers at once.
  enum class Finger { Down, Move, Up };
  virtual bool Touch(int64_t id, Finger phase, float x, float y, std::string& error) {
    (void)id;
    (void)phase;
    (void)x;
    (void)y;
    error = "this host has no touch screen";
    return false;
  }
};

// Runs the commands. Returns 0 when every expectation holds; 1 at the first that fails
// (printed with file, line, expected and actual); 2 for a command that cannot run.
int RunScript(const Script& script, ScriptHost& host);

}  // namespace hw::app
