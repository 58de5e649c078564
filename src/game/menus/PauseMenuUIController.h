#pragma once
// The pause menu: the world stops while it is open. It holds the settings a player may change
// in play (language, music and effects volume, look sensitivity), each applied at once and
// stored, a resume button and a way back to the main menu (progress stands as at the last
// save point). The HUD calls InitElements on creation, hides it after the first frame and
// opens it from its pause button.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/tasks/Connection.h"
#include "engine/tasks/Task.h"

namespace hw {
class Button;
class ClipAnimation;
class Image;
class Slider;
}  // namespace hw
class LocalizationForTextEditor;

class PauseMenuUIController : public hw::Component {
 public:
  hw::Image* pauseMenuPanel = nullptr;  // fill 1 open, 0 closed
  hw::ClipAnimation* pausePanelAnimation = nullptr;
  float openSpeed = 2.0f;
  hw::Button* languageUp = nullptr;    // "Language_Up"
  hw::Button* languageDown = nullptr;  // "Language_Down"
  hw::Button* resumrBtn = nullptr;     // "Resume"
  hw::Button* mainMenuBtn = nullptr;   // "MainMenuPause"
  hw::Slider* musicLevelSlider = nullptr;   // "MusicVolumeSlider"
  hw::Slider* SFXLevelSlider = nullptr;     // "SFXVolumeSlider"
  hw::Slider* sensitivitySlider = nullptr;  // "SensitivitySlider"
  // The open and close steps run whole within their calls (nothing in them waits), so no
  // task is left running between them.
  hw::TaskHandle openPauseMenuCor, closePauseMenuCor;
  bool isWorked = false;

  // Called once by the HUD on creation.
  void InitElements();
  // The pause button was clicked: the HUD has already shown this object.
  void OnPauseBtnClick();
  void OpenPauseMenu();
  void ClosePauseMenu();
  void ToMainMenu();
  void LanguageUp();
  void LanguageDown();

  // The slider's value as stored: clamped to 0.05..1, halved.
  static float SensitivityFromSlider(float value);

  void OnStart() override;
  void OnDisable() override;

 private:
  hw::Task StartUpCor();
  void ApplyStoredValues();
  bool valuesApplied_ = false;
  void MusicChanged(float value);
  void SFXChanged(float value);
  void SensitivityChanged(float value);
  // The panel's own localized texts, rewritten at every language change (shown or not).
  void ApplyLanguage();
  std::vector<LocalizationForTextEditor*> texts_;
  std::vector<hw::Connection> links_;
};
