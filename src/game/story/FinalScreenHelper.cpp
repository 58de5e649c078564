#include "game/story/FinalScreenHelper.h"

#include <vector>

#include "engine/animation/ClipAnimation.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/File.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/player/M_UIElementsController.h"
#include "game/story/GlobalSettings.h"
#include "game/story/SaveController.h"
#include "game/text/LocalizationForTextEditor.h"

namespace {
constexpr const char* kMenuScene = "MainMenu";
}

HW_COMPONENT(FinalScreenHelper) {
  t.Field("mainMenuBtn", &FinalScreenHelper::mainMenuBtn)
      .Field("text", &FinalScreenHelper::text)
      .ExposeGetter("finished", [](const FinalScreenHelper& f) { return f.Finished(); })
      .Method("FinishGame", &FinalScreenHelper::FinishGame)
      .Method("LoadMainMenu", &FinalScreenHelper::LoadMainMenu);
  // Whether the save file is on disk (scripted play checks the end wipes it).
  hw::Registry::Get().AddQuery(
      {"save.exists", [] { return hw::StateValue::Bool(hw::File::Exists(SaveController::SavePath())); }});
}

void FinalScreenHelper::Init() {
  if (!text)
    if (hw::Transform* t = transform->Find("Text")) text = t->gameObject->GetComponent<hw::Text>();
  if (!mainMenuBtn)
    if (hw::Transform* t = transform->Find("MainMenuFinal")) mainMenuBtn = t->gameObject->GetComponent<hw::Button>();
  if (mainMenuBtn) {
    buttonLink_ = mainMenuBtn->onClick.Connect(this, &FinalScreenHelper::LoadMainMenu);
    mainMenuBtn->SetInteractable(finished_);
  }
  initialized_ = true;
}

void FinalScreenHelper::OnEnable() {
  if (!initialized_ || finished_) return;
  // Nothing may start time again behind the screen: the pause menu and the help panel both
  // resume the world when they close.
  if (M_UIElementsController* hud = M_UIElementsController::Instance) {
    hud->ButtonInteractableDisable(hud->pauseButton);
    hud->ButtonInteractableDisable(hud->helpButton);
  }
  // The screen's texts in the language of the moment (the language cannot change from here on).
  std::vector<LocalizationForTextEditor*> texts;
  gameObject->GetComponentsInChildren(texts, true);
  const Languages language = GlobalSettings::GetLanguage();
  for (LocalizationForTextEditor* t : texts) t->ApplyLanguage(language);
  StartTask(ShowCor());
}

hw::Task FinalScreenHelper::ShowCor() {
  hw::ClipAnimation* clip = GetComponent<hw::ClipAnimation>();
  if (clip && clip->Play())
    co_await hw::Until([this] {  // looked up again: the clip component could go on its own
      const hw::ClipAnimation* c = GetComponent<hw::ClipAnimation>();
      return !c || !c->IsPlaying();
    });
  else
    co_await hw::NextFrame();  // no clip: the screen shows for one frame first
  FinishGame();
}

void FinalScreenHelper::FinishGame() {
  if (finished_) return;
  finished_ = true;
  hw::Time::timeScale = 0.0f;
  GlobalSettings::ResetSettings();  // also deletes save.dat
  hw::Log("Game finished: progress reset");
  if (mainMenuBtn) mainMenuBtn->SetInteractable(true);
}

void FinalScreenHelper::LoadMainMenu() {
  if (!finished_) FinishGame();
  if (mainMenuBtn) mainMenuBtn->SetInteractable(false);  // one load, however often it is clicked
  hw::SceneManager::LoadScene(kMenuScene);
  hw::Time::timeScale = 1.0f;
  StartTask(MenuLoadCheckCor());
}

hw::Task FinalScreenHelper::MenuLoadCheckCor() {
  // The load happens at the end of a frame: this one's, or the next one's when the click
  // came between frames. Two frames on, a loaded menu has taken this scene away.
  co_await hw::NextFrame();
  co_await hw::NextFrame();
  // Still here: the menu did not load (no such scene, or a broken file). Keep the world stopped behind the
  // screen and let the player try again.
  hw::LogError(std::string("final screen: the scene \"") + kMenuScene + "\" did not load");
  hw::Time::timeScale = 0.0f;
  if (mainMenuBtn) mainMenuBtn->SetInteractable(true);
}
