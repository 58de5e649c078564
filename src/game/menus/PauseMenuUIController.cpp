/*
 * Binds the pause panel's buttons and sliders to the stored settings, and stops or restarts time
 * as the panel opens and closes. InitElements must run first, since it finds the controls by name
 * and connects them. ApplyStoredValues then pushes the stored settings into the sliders once, from
 * whichever comes first of the start-up task, a disable or an opening. From there each slider's
 * handler stores its new value and passes it to the running audio controller or player, if there
 * is one.
 */
#include "game/menus/PauseMenuUIController.h"

#include <algorithm>

#include "engine/animation/ClipAnimation.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneManager.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "game/atmosphere/AudioController.h"
#include "game/player/M_FPSController.h"
#include "game/story/GlobalSettings.h"
#include "game/text/LocalizationForTextEditor.h"

HW_COMPONENT(PauseMenuUIController) {
  t.Field("openSpeed", &PauseMenuUIController::openSpeed)
      .Expose("isWorked", &PauseMenuUIController::isWorked)
      .Method("OnPauseBtnClick", &PauseMenuUIController::OnPauseBtnClick)
      .Method("OpenPauseMenu", &PauseMenuUIController::OpenPauseMenu)
      .Method("ClosePauseMenu", &PauseMenuUIController::ClosePauseMenu)
      .Method("ToMainMenu", &PauseMenuUIController::ToMainMenu)
      .Method("LanguageUp", &PauseMenuUIController::LanguageUp)
      .Method("LanguageDown", &PauseMenuUIController::LanguageDown);
  // The look speed the player turns with now (scripted play checks the slider reaches it).
  hw::Registry::Get().AddQuery({"look.sensitivity", [] {
    return hw::StateValue::Number(M_FPSController::Instance ? M_FPSController::Instance->m_LookController.sensitivity : 0.0);
  }});
}

namespace {
// The language steps wrap on this count, so it must match the number of enum values, which run
// from 0.
constexpr int kLanguageCount = 3;  // en, ru, es in enum order

template <class T>
T* Named(hw::GameObject* root, std::string_view name) {
  // The search takes in inactive children too, and the first match by object name wins; with no
  // match the caller gets null and skips that control.
  std::vector<T*> all;
  root->GetComponentsInChildren<T>(all, true);
  for (T* c : all)
    if (c->gameObject->name == name) return c;
  return nullptr;
}
}  // namespace

// A slider at 0.8 gives 0.4; one at 0 is raised to 0.05 and gives 0.025, so the look speed never
// reaches zero.
float PauseMenuUIController::SensitivityFromSlider(float value) { return std::clamp(value, 0.05f, 1.0f) * 0.5f; }

void PauseMenuUIController::InitElements() {
  pauseMenuPanel = GetComponent<hw::Image>();
  if (pauseMenuPanel) pauseMenuPanel->SetFillAmount(0.0f);
  pausePanelAnimation = GetComponent<hw::ClipAnimation>();

  links_.clear();
  // Emptied before the gathering, so a repeated call does not list the same texts twice.
  texts_.clear();
  gameObject->GetComponentsInChildren(texts_, true);
  links_.push_back(GlobalSettings::ChangeLanguage.Connect(this, &PauseMenuUIController::ApplyLanguage));
  // The link above only answers later changes, so the current language is written once by hand.
  ApplyLanguage();
  languageUp = Named<hw::Button>(gameObject, "Language_Up");
  languageDown = Named<hw::Button>(gameObject, "Language_Down");
  resumrBtn = Named<hw::Button>(gameObject, "Resume");
  mainMenuBtn = Named<hw::Button>(gameObject, "MainMenuPause");
  if (languageUp) links_.push_back(languageUp->onClick.Connect(this, &PauseMenuUIController::LanguageUp));
  if (languageDown) links_.push_back(languageDown->onClick.Connect(this, &PauseMenuUIController::LanguageDown));
  if (resumrBtn) links_.push_back(resumrBtn->onClick.Connect(this, &PauseMenuUIController::ClosePauseMenu));
  if (mainMenuBtn) links_.push_back(mainMenuBtn->onClick.Connect(this, &PauseMenuUIController::ToMainMenu));

  musicLevelSlider = Named<hw::Slider>(gameObject, "MusicVolumeSlider");
  SFXLevelSlider = Named<hw::Slider>(gameObject, "SFXVolumeSlider");
  sensitivitySlider = Named<hw::Slider>(gameObject, "SensitivitySlider");
  if (musicLevelSlider)
    links_.push_back(musicLevelSlider->onValueChanged.Connect(this, &PauseMenuUIController::MusicChanged));
  if (SFXLevelSlider) links_.push_back(SFXLevelSlider->onValueChanged.Connect(this, &PauseMenuUIController::SFXChanged));
  if (sensitivitySlider)
    links_.push_back(sensitivitySlider->onValueChanged.Connect(this, &PauseMenuUIController::SensitivityChanged));
}

void PauseMenuUIController::MusicChanged(float value) {
  GlobalSettings::SetMusicVolume(value);
  if (AudioController* audio = AudioController::Instance) audio->SetMusicVolume(value);
}

void PauseMenuUIController::SFXChanged(float value) {
  GlobalSettings::SetSFXVolume(value);
  if (AudioController* audio = AudioController::Instance) audio->SetSFXVolume(value);
}

void PauseMenuUIController::SensitivityChanged(float value) {
  // Storing raises SensitivityChanged; the player's look takes the new value at once.
  GlobalSettings::SetSensitivity(SensitivityFromSlider(value));
  // The player reads the setting back from the store, so the store has to be written first.
  if (M_FPSController* player = M_FPSController::Instance) player->ApplySensitivity();
}

void PauseMenuUIController::OnStart() { StartTask(StartUpCor(), "StartUpCor"); }

hw::Task PauseMenuUIController::StartUpCor() {
  while (hw::Time::frameCount == 0) co_await hw::NextFrame();
  // Must come before the object is switched off, which ends this task's work; the OnDisable that
  // follows then finds the values already applied.
  ApplyStoredValues();
  gameObject->SetActive(false);
}

void PauseMenuUIController::ApplyStoredValues() {
  if (valuesApplied_) return;
  // Set before the sliders move, so the work is done once however many of the three callers
  // arrive; later openings keep what the player has set.
  valuesApplied_ = true;
  // Set through SetValue, so each slider's action applies the stored value; a slider already
  // at it changes nothing and stores nothing.
  if (musicLevelSlider) musicLevelSlider->SetValue(GlobalSettings::GetMusicVolume());
  if (SFXLevelSlider) SFXLevelSlider->SetValue(GlobalSettings::GetSFXVolume());
  // Undoes the halving in SensitivityFromSlider: a stored 0.3 puts the slider at 0.6, which maps
  // back to 0.3.
  if (sensitivitySlider) sensitivitySlider->SetValue(GlobalSettings::GetSensitivity() * 2.0f);
}

// The HUD hides the panel at the end of the first frame, which ends the start-up task before
// its wait is over: the sliders still take the stored values.
void PauseMenuUIController::OnDisable() { ApplyStoredValues(); }

void PauseMenuUIController::OnPauseBtnClick() { OpenPauseMenu(); }

// Each step is whole within the call, so time stops (or runs) in the frame of the press and
// repeated presses leave the panel either open or closed.
void PauseMenuUIController::OpenPauseMenu() {
  // isWorked is true only while an open or close step is running, so it refuses a call made from
  // inside one; it does not tell whether the menu is open.
  if (isWorked) return;
  isWorked = true;
  // Covers an opening that comes before the start-up task has applied the values; otherwise it
  // does nothing.
  ApplyStoredValues();
  ApplyLanguage();
  hw::Time::timeScale = 0.0f;
  if (pauseMenuPanel) pauseMenuPanel->SetFillAmount(1.0f);
  gameObject->SetActive(true);
  hw::Input::SetCursorCaptured(false);  // the mouse works the menu
  isWorked = false;
}

void PauseMenuUIController::ClosePauseMenu() {
  if (isWorked) return;
  isWorked = true;
  if (pauseMenuPanel) pauseMenuPanel->SetFillAmount(0.0f);
  hw::Time::timeScale = 1.0f;
  // Cleared before the object is switched off, so the flag is already down when OnDisable runs.
  isWorked = false;
  gameObject->SetActive(false);
  // The mouse goes back to looking around only where a player exists; without one the cursor stays
  // free.
  hw::Input::SetCursorCaptured(M_FPSController::Instance != nullptr);
}

void PauseMenuUIController::LanguageUp() {
  // From the last language, 2, this gives 3 % 3 = 0, the first one.
  const int next = (int(GlobalSettings::GetLanguage()) + 1) % kLanguageCount;
  GlobalSettings::SetLanguage(Languages(next));
}

void PauseMenuUIController::LanguageDown() {
  // The count is added before the remainder because -1 % 3 is -1 in C++; from 0 this gives 2 % 3 =
  // 2.
  const int prev = (int(GlobalSettings::GetLanguage()) + kLanguageCount - 1) % kLanguageCount;
  GlobalSettings::SetLanguage(Languages(prev));
}

void PauseMenuUIController::ToMainMenu() {
  hw::SceneManager::LoadScene("MainMenu");
  // The time scale is global and the open menu left it at 0, so it is put back here rather than
  // carried into the menu scene.
  hw::Time::timeScale = 1.0f;
}

void PauseMenuUIController::ApplyLanguage() {
  const Languages language = GlobalSettings::GetLanguage();
  for (LocalizationForTextEditor* t : texts_) t->ApplyLanguage(language);
}
