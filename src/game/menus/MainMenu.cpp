/*
 * Runs the main menu and its handover to the game scene. OnStart fills in references the scene
 * left empty, applies the stored language and music volume, and connects the buttons. Continue and
 * New Game both end in StartLoading, New Game after resetting the settings; it closes the menu and
 * starts LoadingCor. That coroutine loads the scene in the background, delays its activation, and
 * brings the buttons back if loading fails. The handle load_ tells all of them whether a load
 * exists.
 */
#include "game/menus/MainMenu.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/system/Device.h"
#include "engine/system/Log.h"
#include "engine/system/RatePrompt.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/story/GlobalSettings.h"
#include "game/text/LocalizationForTextEditor.h"
#include "game/text/PopUp.h"
#include "game/text/PopUpMassagesMenu.h"

HW_COMPONENT(MainMenu) {
  t.Field("Continue", &MainMenu::Continue)
      .Field("NewGame", &MainMenu::NewGame)
      .Field("Quit", &MainMenu::Quit)
      .Field("LoadCircle", &MainMenu::LoadCircle)
      .Field("charSelectionPanel", &MainMenu::charSelectionPanel)
      .Field("camPivot", &MainMenu::camPivot)
      .Field("rotSpeed", &MainMenu::rotSpeed)
      .Field("hintText", &MainMenu::hintText)
      .ExposeGetter("loading", [](const MainMenu& m) { return m.Loading_Started(); })
      .ExposeGetter("loadProgress", [](const MainMenu& m) { return m.Loading() ? m.Loading()->progress.load() : 0.0f; })
      .Method("ContinueBtn", &MainMenu::ContinueBtn)
      .Method("NewGameBtn", &MainMenu::NewGameBtn)
      .Method("QuitBtn", &MainMenu::QuitBtn);
}

namespace {
// A full turn takes 360 / 300 = 1.2 seconds.
constexpr float kSpinnerDegreesPerSecond = -300.0f;  // clockwise on screen
const uint32_t kDisable = hw::Animator::ParamId("Disable");
}  // namespace

hw::Button* MainMenu::FindButton(const char* name) const {
  std::vector<hw::Button*> all;
  gameObject->GetComponentsInChildren<hw::Button>(all, true);
  for (hw::Button* b : all)
    if (b->gameObject->name == name) return b;
  return nullptr;
}

void MainMenu::OnStart() {
  hw::RatePrompt::LogEvent("MainMenuStart");
  hw::RatePrompt::ShowIfAllowed();

  // Every localized text of the menu, in the stored language (read once for all of them).
  localizations = hw::GameObject::FindObjectsOfType<LocalizationForTextEditor>(true);
  const Languages language = GlobalSettings::GetLanguage();
  for (LocalizationForTextEditor* l : localizations) l->ApplyLanguage(language);

  if (!audioSource) audioSource = GetComponent<hw::AudioSource>();
  if (audioSource) audioSource->SetVolume(GlobalSettings::GetMusicVolume());

  // A button assigned in the scene wins; the search by name only fills a gap.
  if (!Continue) Continue = FindButton("Continue");
  if (!NewGame) NewGame = FindButton("NewGame");
  if (!Quit) Quit = FindButton("Quit");
  links_.clear();
  if (Continue) links_.push_back(Continue->onClick.Connect(this, &MainMenu::ContinueBtn));
  if (NewGame) links_.push_back(NewGame->onClick.Connect(this, &MainMenu::NewGameBtn));
  if (Quit) links_.push_back(Quit->onClick.Connect(this, &MainMenu::QuitBtn));
  // While the settings report a new game there is nothing to continue. LoadingCor applies the same
  // rule when it reopens the menu.
  if (Continue && GlobalSettings::GetNewGame()) Continue->SetInteractable(false);
  if (hw::Transform* t = transform->Find("Buttons")) menuButtons_ = t->gameObject;

  if (!LoadCircle) LoadCircle = hw::GameObject::Find("LoadCircle");
  if (LoadCircle) LoadCircle->SetActive(false);
  if (!animator) animator = GetComponent<hw::Animator>();
  if (!camPivot)
    if (hw::GameObject* g = hw::GameObject::Find("Camerapivot")) camPivot = g->transform;

  if (!hintText)
    if (hw::Transform* t = transform->Find("HintText")) hintText = t->gameObject->GetComponent<hw::Text>();
  if (hintText) {
    // Without a table or a hint the label keeps the text it was authored with.
    if (PopUpMassagesMenu* table = PopUpMassagesMenu::Instance)
      if (PopUp* hint = table->GetRandomHint()) hintText->SetText(hint->displayedText);
    // Filled now but hidden; LoadingCor shows it once the load has run for kHintDelay.
    hintText->gameObject->SetActive(false);
  }
  if (!charSelectionPanel)
    if (hw::Transform* t = transform->Find("CharSelection")) charSelectionPanel = t->gameObject;
}

void MainMenu::OnUpdate() {
  // Scaling by deltaTime makes rotSpeed a rate per second, whatever the frame rate.
  if (camPivot) camPivot->Rotate({0.0f, rotSpeed * hw::Time::deltaTime, 0.0f});
  if (LoadCircle && LoadCircle->ActiveSelf())
    LoadCircle->transform->Rotate({0.0f, 0.0f, kSpinnerDegreesPerSecond * hw::Time::deltaTime});
}

void MainMenu::StartLoading() {
  if (load_) return;  // one load, however the buttons were pressed
  if (hw::RatePrompt::IsOpen()) hw::RatePrompt::Close();
  if (animator) animator->SetBool(kDisable, true);
  // The menu's own panel goes too, so a scene without the animator's states hides it as well.
  if (menuButtons_) menuButtons_->SetActive(false);
  // Some of the buttons may be missing from the scene, hence the null test for each.
  for (hw::Button* b : {Continue, NewGame, Quit})
    if (b) b->SetInteractable(false);
  if (charSelectionPanel) charSelectionPanel->SetActive(false);
  StartTask(LoadingCor(), "LoadingCor");
}

void MainMenu::ContinueBtn() { StartLoading(); }

void MainMenu::NewGameBtn() {
  // StartLoading makes the same test, but too late for this path: the settings would already have
  // been reset under a running load.
  if (load_) return;
  // Keeps the language and the neighbour's look; deletes the save (or keeps a lost
  // store's save aside). The game scene then finds NewGame true.
  GlobalSettings::ResetSettings();
  StartLoading();
}

void MainMenu::QuitBtn() { hw::Device::Quit(); }

hw::Task MainMenu::LoadingCor() {
  if (LoadCircle) LoadCircle->SetActive(true);
  load_ = hw::SceneManager::LoadSceneAsync(kGameScene);
  // Holds the finished scene back, so the menu and its hint stay on screen until the last line
  // allows the switch.
  load_->allowSceneActivation = false;
  // The delay always runs in full; a load that fails during it is noticed only afterwards.
  co_await hw::Seconds(kHintDelay);
  if (hintText) hintText->gameObject->SetActive(true);
  while (load_->progress.load() < 0.9f && load_->error.empty()) co_await hw::NextFrame();
  if (!load_->error.empty()) {
    // The menu stays: say so and let the player choose again.
    hw::LogError("main menu: the scene \"" + std::string(kGameScene) + "\" did not load: " + load_->error);
    // Released after the message above has used its error text. A null load_ is also what lets
    // StartLoading accept another press.
    load_.reset();
    if (LoadCircle) LoadCircle->SetActive(false);
    if (menuButtons_) menuButtons_->SetActive(true);
    if (animator) animator->SetBool(kDisable, false);
    if (Continue) Continue->SetInteractable(!GlobalSettings::GetNewGame());
    for (hw::Button* b : {NewGame, Quit})
      if (b) b->SetInteractable(true);
    co_return;
  }
  // Keeps the hint readable for a moment even when the scene loads quickly.
  co_await hw::Seconds(kHoldAfterLoad);
  load_->allowSceneActivation = true;
}
