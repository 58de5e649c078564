#include "game/menus/HelpPanel.h"

#include "engine/audio/Audio.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/system/Device.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "game/menus/AdsScript.h"
#include "game/player/M_UIElementsController.h"
#include "game/story/StoryLineHelper.h"
#include "game/text/PopUpMassages.h"
#include "game/text/PopUpNames.h"

HW_COMPONENT(HelpPanel) {
  t.Expose("debugAudioListenerValue", &HelpPanel::debugAudioListenerValue);
  t.Method("Close", &HelpPanel::Close);
}
HW_COMPONENT(HelpSlot) {
  t.Field("questName", &HelpSlot::questName);
  t.Method("ButtonClickReaction", &HelpSlot::ButtonClickReaction);
}

namespace {
// The button named name on root or below it; an empty name takes the first one.
hw::Button* ButtonUnder(hw::GameObject* root, std::string_view name) {
  std::vector<hw::Button*> all;
  root->GetComponentsInChildren<hw::Button>(all, true);
  for (hw::Button* b : all)
    if (name.empty() || b->gameObject->name == name) return b;
  return nullptr;
}
}  // namespace

void HelpPanel::Init() {
  links_.clear();
  if (hw::Button* b = ButtonUnder(gameObject, "ContinueBtn")) links_.push_back(b->onClick.Connect(this, &HelpPanel::Close));
  debugAudioListenerValue = hw::Audio::MasterVolume();
}

void HelpPanel::Close() {
  hw::Time::timeScale = 1.0f;
  gameObject->SetActive(false);
  if (hw::Audio::MasterVolume() == 0.0f) hw::Audio::SetMasterVolume(debugAudioListenerValue);
}

void HelpSlot::Init() {
  links_.clear();
  if (hw::Button* b = ButtonUnder(gameObject, "")) links_.push_back(b->onClick.Connect(this, &HelpSlot::ButtonClickReaction));
}

void HelpSlot::ButtonClickReaction() {
  hw::Log(questName + " hint activation");
  if (AdsScript::Instance)
    AdsScript::Instance->ShowRewarded({}, [](const std::string& quest) {
      // Looked up when the reward comes: the quest line of that moment, if any.
      if (StoryLineHelper::Instance) StoryLineHelper::Instance->EnableQuestHint(quest);
    }, questName);
  if (!hw::Device::InternetReachable())
    if (M_UIElementsController* hud = M_UIElementsController::Instance)
      hud->ShowPopUp(PopUpMassages::Find(PopUpNames::NoInternet), 3.0f);
}
