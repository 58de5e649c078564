#include "game/menus/HelpPanel.h"

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/player/M_FPSController.h"
#include "game/player/M_UIElementsController.h"
#include "game/story/GlobalSettings.h"
#include "game/text/LocalizationForTextEditor.h"
#include "game/text/PopUpMassages.h"

HW_COMPONENT(HelpPanel) {
  hw::RegisterEvent("HelpPanel.EnableHelpPanel", &HelpPanel::EnableHelpPanel);
  t.Expose("debugAudioListenerValue", &HelpPanel::debugAudioListenerValue);
  t.Method("Close", &HelpPanel::Close)
      .Method("ControlHelpEnable", &HelpPanel::ControlHelpEnable)
      .Method("BackToHelp", &HelpPanel::BackToHelp);
}

namespace {
constexpr float kControlsViewAlpha = 0.2f;  // of the panel's own shade
// The button named name on root or below it.
hw::Button* ButtonUnder(hw::GameObject* root, std::string_view name) {
  std::vector<hw::Button*> all;
  root->GetComponentsInChildren<hw::Button>(all, true);
  for (hw::Button* b : all)
    if (b->gameObject->name == name) return b;
  return nullptr;
}
}  // namespace

void HelpPanel::Init() {
  links_.clear();
  texts_.clear();
  // The controls view's labels sit beside the panel on its canvas: their texts are the panel's too.
  hw::Transform* canvasRoot = transform->Parent() ? transform->Parent() : transform;
  canvasRoot->gameObject->GetComponentsInChildren(texts_, true);
  // Those labels (tagged "HelpText") are made with the panel, after the HUD looked for its
  // own: the panel shows and hides them with the HUD's.
  labels_.clear();
  for (hw::Transform* t : canvasRoot->Children())
    if (t->gameObject->tag == "HelpText") {
      labels_.push_back(t->gameObject);
      t->gameObject->SetActive(false);
    }
  links_.push_back(GlobalSettings::ChangeLanguage.Connect(this, &HelpPanel::ApplyLanguage));
  ApplyLanguage();
  controlBtn = ButtonUnder(gameObject, "ControlBtn");
  if (controlBtn) links_.push_back(controlBtn->onClick.Connect(this, &HelpPanel::ControlHelpEnable));
  continueBtn = ButtonUnder(gameObject, "ContinueBtn");
  if (continueBtn) links_.push_back(continueBtn->onClick.Connect(this, &HelpPanel::Close));
  if (hw::Transform* t = transform->Find("Border")) helpWindow = t->gameObject;
  if (hw::Transform* t = transform->Find("BackBtn")) {
    backToHelpWindow = t->gameObject->GetComponent<hw::Button>();
    if (backToHelpWindow) links_.push_back(backToHelpWindow->onClick.Connect(this, &HelpPanel::BackToHelp));
    t->gameObject->SetActive(false);
  }
  debugAudioListenerValue = hw::Audio::MasterVolume();
  window_ = GetComponent<hw::Image>();
  if (window_) windowAlpha_ = window_->color.a;
}

void HelpPanel::OnEnable() {
  hw::Input::SetCursorCaptured(false);  // the mouse works the panel
  ApplyLanguage();
  // The entries are written from the pop-up table: bring it to the stored language first, so
  // the opening shows every entry in it whatever changed the store.
  if (PopUpMassages* table = PopUpMassages::Instance) table->ChangePopUpLanguage();
  EnableHelpPanel.Raise();
}

void HelpPanel::OnDisable() { hw::Log("HelpPanelClosed"); }

void HelpPanel::Close() {
  hw::Time::timeScale = 1.0f;
  // Closed from the controls view, the list is what the next opening shows.
  if (helpWindow && !helpWindow->ActiveSelf()) BackToHelp();
  gameObject->SetActive(false);
  hw::Input::SetCursorCaptured(M_FPSController::Instance != nullptr);
  if (hw::Audio::MasterVolume() == 0.0f) hw::Audio::SetMasterVolume(debugAudioListenerValue);
}

void HelpPanel::ControlHelpEnable() {
  if (helpWindow) helpWindow->SetActive(false);
  if (M_UIElementsController* hud = M_UIElementsController::Instance) hud->EnableHelpTexts();
  for (hw::GameObject* g : labels_) g->SetActive(true);
  // The controls must show through for their labels to point at them.
  if (window_) window_->color.a = windowAlpha_ * kControlsViewAlpha;
  if (backToHelpWindow) backToHelpWindow->gameObject->SetActive(true);
}

void HelpPanel::BackToHelp() {
  if (helpWindow) helpWindow->SetActive(true);
  if (M_UIElementsController* hud = M_UIElementsController::Instance) hud->DisableHelpTexts();
  for (hw::GameObject* g : labels_) g->SetActive(false);
  if (window_) window_->color.a = windowAlpha_;
  if (backToHelpWindow) backToHelpWindow->gameObject->SetActive(false);
}

void HelpPanel::ApplyLanguage() {
  // Looked up again each time (an opening, a language change): the quest line adds entries,
  // each with its own localized caption.
  texts_.clear();
  if (hw::Transform* root = transform->Parent() ? transform->Parent() : transform)
    root->gameObject->GetComponentsInChildren(texts_, true);
  const Languages language = GlobalSettings::GetLanguage();
  for (LocalizationForTextEditor* t : texts_) t->ApplyLanguage(language);
}
