#pragma once
// The main menu, on the menu's UI root: continue, new game and quit; while the game scene
// loads behind it, a spinner and one random hint, held long enough to be read. It also turns
// the camera pivot behind the menu.
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/tasks/Connection.h"
#include "engine/tasks/Task.h"

namespace hw {
class Animator;
class AudioSource;
class Button;
class GameObject;
class Text;
class Transform;
struct AsyncSceneLoad;
}  // namespace hw
class LocalizationForTextEditor;

class MainMenu : public hw::Component {
 public:
  static constexpr const char* kGameScene = "MyTestScene";
  // The hint shows this long after a press, and the screen stays this long after the load
  // is ready, so a hint can be read even on a fast machine.
  static constexpr double kHintDelay = 1.2;
  static constexpr double kHoldAfterLoad = 7.0;

  hw::Button* Continue = nullptr;
  hw::Button* NewGame = nullptr;
  hw::Button* Quit = nullptr;
  hw::GameObject* LoadCircle = nullptr;
  hw::GameObject* charSelectionPanel = nullptr;
  hw::Transform* camPivot = nullptr;
  float rotSpeed = 1.0f;  // degrees per second
  hw::Text* hintText = nullptr;
  std::vector<LocalizationForTextEditor*> localizations;
  hw::AudioSource* audioSource = nullptr;
  hw::Animator* animator = nullptr;

  void ContinueBtn();
  void NewGameBtn();
  void QuitBtn();

  // The load behind the hint screen (null before a press).
  const std::shared_ptr<hw::AsyncSceneLoad>& Loading() const { return load_; }
  bool Loading_Started() const { return load_ != nullptr; }

  void OnStart() override;
  void OnUpdate() override;

 private:
  void StartLoading();
  hw::Task LoadingCor();
  hw::Button* FindButton(const char* name) const;
  hw::GameObject* menuButtons_ = nullptr;  // the buttons' own panel, hidden after a choice
  std::shared_ptr<hw::AsyncSceneLoad> load_;
  std::vector<hw::Connection> links_;
};
