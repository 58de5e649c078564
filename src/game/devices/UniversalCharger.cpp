/*
 * Holds the charger's ready flag and keeps three things in line with it: the stored setting, the
 * indicator and the panel's charge button. OnStart loads the flag; after that, a day start, a
 * reward or spending the charge changes it, and each change is stored and then shown through
 * SetReadyOrNot. Opening the panel pauses the game, and the panel's cancel button resumes it.
 */
#include "game/devices/UniversalCharger.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/storage/Settings.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/devices/UniversalChargerPanel.h"
#include "game/story/GlobalSettings.h"
#include "game/text/LocalizationForTextEditor.h"

HW_COMPONENT(UniversalCharger) {
  t.Expose("chargerPanel", &UniversalCharger::chargerPanel)
      .Expose("readyIndicator", &UniversalCharger::readyIndicator)
      .Method("UsedProcessFromInteract", &UniversalCharger::UsedProcessFromInteract)
      .Method("ReadySetUpTrue", &UniversalCharger::ReadySetUpTrue)
      .Method("ReadySetUpTrueFromStart", &UniversalCharger::ReadySetUpTrueFromStart)
      .Method("SetReadyOrNot", &UniversalCharger::SetReadyOrNot);
}

namespace {
void StoreReady(bool on) { hw::Settings::SetInt(UniversalCharger::kReadyKey, on ? 1 : 0); }
}  // namespace

void UniversalCharger::OnCreate() {
  SubscribeWhileEnabled(TimeNWeatherController::dayStart, &UniversalCharger::ReadySetUpTrue);
  SubscribeWhileEnabled(GlobalSettings::ChangeLanguage, &UniversalCharger::ApplyLanguage);
}

void UniversalCharger::ApplyLanguage() {
  // A language change can arrive before OnStart has found the indicator.
  if (!readyIndicator) return;
  if (auto* text = readyIndicator->GetComponent<LocalizationForTextEditor>()) text->ApplyLanguage(GlobalSettings::GetLanguage());
}

void UniversalCharger::OnStart() {
  // Kept so that ReadySetUpTrue can recognise a day start raised in this same frame.
  startFrame_ = hw::Time::frameCount;
  chargerPanel = hw::GameObject::FindObjectOfType<UniversalChargerPanel>(true);
  if (chargerPanel) {
    // Init finds the charge button, so it has to run before SetReadyOrNot at the end, which sets
    // whether that button can be pressed.
    chargerPanel->Init(this);
    chargerPanel->gameObject->SetActive(false);
  }
  if (auto* canvas = GetComponentInChildren<hw::Canvas>(true))
    if (hw::Transform* t = canvas->transform->Find("ReadyText")) readyIndicator = t->gameObject;
  // With no stored state, the charger begins ready and that is written at once. Otherwise a stored
  // 1 means ready and any other value means spent.
  if (!hw::Settings::HasKey(kReadyKey)) {
    ready = true;
    StoreReady(true);
  } else {
    ready = hw::Settings::GetInt(kReadyKey, 1) == 1;
  }
  ApplyLanguage();
  SetReadyOrNot();
}

void UniversalCharger::SetReadyOrNot() {
  if (readyIndicator) readyIndicator->SetActive(ready);
  if (chargerPanel && chargerPanel->chargeUp) chargerPanel->chargeUp->SetInteractable(ready);
}

void UniversalCharger::UsedProcessFromInteract() {
  if (!chargerPanel) return;  // nothing to resume from without a panel
  chargerPanel->gameObject->SetActive(true);
  // Refreshed on each opening, so the button matches the flag before the player sees it.
  SetReadyOrNot();
  // A scale of zero halts scaled game time; CancelClick sets it back to 1.
  hw::Time::timeScale = 0.0f;
}

// Both the day start and the video reward come through here. Without the frame check, a charger
// loaded as spent would be refilled by every start of the scene.
void UniversalCharger::ReadySetUpTrue() {
  // The clock's first look at the hour is no new day.
  if (hw::Time::frameCount == startFrame_) return;
  ReadySetUpTrueFromStart();
}

void UniversalCharger::ReadySetUpTrueFromStart() {
  ready = true;
  StoreReady(true);
  SetReadyOrNot();
}

// The flag changes before SetReadyOrNot, which reads it to hide the indicator and disable the
// button.
void UniversalCharger::Spend() {
  ready = false;
  StoreReady(false);
  SetReadyOrNot();
}
