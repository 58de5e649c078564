#pragma once
// The final screen, a HUD panel: the HUD initialises it and hides it on creation; the final
// zone shows it. Showing it plays the panel's clip (its ClipAnimation's default clip, on real
// time); once that has played, FinishGame stops the world and wipes the progress, and only
// then does the main-menu button work. So the menu is never reached with the progress kept.
#include "engine/scene/Component.h"
#include "engine/tasks/Connection.h"
#include "engine/tasks/Task.h"

namespace hw {
class Button;
class Text;
}  // namespace hw

class FinalScreenHelper : public hw::Component {
 public:
  hw::Button* mainMenuBtn = nullptr;  // the button on the child "MainMenuFinal"
  hw::Text* text = nullptr;           // the child "Text"

  // Finds the text and the button and binds the button to LoadMainMenu (the HUD calls it).
  void Init();
  // Stops the world behind the screen, resets the settings store (language and the
  // neighbour's look kept) and deletes the save. Runs once; a second call does nothing.
  void FinishGame();
  // The button's action: back to "MainMenu" with time running again. Ends the game first if
  // the screen's clip has not done so yet.
  void LoadMainMenu();

  bool Finished() const { return finished_; }

  void OnEnable() override;

 private:
  hw::Task ShowCor();
  hw::Task MenuLoadCheckCor();

  hw::Connection buttonLink_;
  bool initialized_ = false;  // Init ran: showing before it is the scene's start, not the end
  bool finished_ = false;
};
