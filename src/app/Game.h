#pragma once
// The running game: the window (when there is one), the World and the engine's modules,
// and one frame of the program (events, input, the frame loop, drawing).
#include <functional>
#include <memory>
#include <string>

#include "app/Options.h"
#include "engine/tasks/Connection.h"

namespace hw {
class GameEntry;
class Window;
class Renderer;
class World;
}  // namespace hw

namespace hw::app {

class Game {
 public:
  Game();
  ~Game();
  // Opens the window when asked (or offscreen when only screenshots are wanted) and adds
  // the modules. Returns false with a reason when nothing can run.
  bool Start(const Options& o, GameEntry& entry, std::string& error);
  // One frame of dt seconds; afterInput runs once this frame's input is read (scripted play
  // injects there). Returns false when the program should stop.
  bool Frame(double dt, const std::function<void()>& afterInput = nullptr);
  bool Windowed() const { return windowed_; }
  bool Paused() const { return paused_; }
  Renderer* GetRenderer() const { return renderer_; }
  bool SaveScreenshot(const std::string& path);

 private:
  bool PumpEvents();
  std::unique_ptr<Window> window_;
  std::unique_ptr<World> world_;
  Renderer* renderer_ = nullptr;
  bool windowed_ = false;
  bool paused_ = false;  // the window lost focus
  Connection focusLost_, focusGained_;
};

}  // namespace hw::app
