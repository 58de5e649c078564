#include "game/menus/HelpPanel.h"

#include "engine/audio/Audio.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"

HW_COMPONENT(HelpPanel) {
  hw::RegisterEvent("HelpPanel.EnableHelpPanel", &HelpPanel::EnableHelpPanel);
  t.Expose("debugAudioListenerValue", &HelpPanel::debugAudioListenerValue);
  t.Method("Close", &HelpPanel::Close);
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

void HelpPanel::OnEnable() { EnableHelpPanel.Raise(); }

void HelpPanel::Close() {
  hw::Time::timeScale = 1.0f;
  gameObject->SetActive(false);
  if (hw::Audio::MasterVolume() == 0.0f) hw::Audio::SetMasterVolume(debugAudioListenerValue);
}
