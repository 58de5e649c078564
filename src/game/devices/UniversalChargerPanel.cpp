/*
 * Connects three buttons to their actions on behalf of the charger that owns the ready state. Init
 * must come first, as it finds the buttons and sets the charger that two of the clicks depend on.
 * Watching a video readies the charger through a callback, charging up refills the inventory and
 * spends it, and cancelling ends the pause that the charger began. The panel stores no state of
 * its own between openings.
 */
#include "game/devices/UniversalChargerPanel.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "game/atmosphere/AudioController.h"
#include "game/devices/UniversalCharger.h"
#include "game/inventory/M_Inventory.h"
#include "game/menus/AdsScript.h"
#include "game/story/GlobalSettings.h"
#include "game/text/LocalizationForTextEditor.h"

HW_COMPONENT(UniversalChargerPanel) {
  t.Field("chargeUpSound", &UniversalChargerPanel::chargeUpSound)
      .Expose("watchRewarded", &UniversalChargerPanel::watchRewarded)
      .Expose("cancel", &UniversalChargerPanel::cancel)
      .Expose("chargeUp", &UniversalChargerPanel::chargeUp)
      .Expose("u_charger", &UniversalChargerPanel::u_charger)
      .Method("WatchRewardedClick", &UniversalChargerPanel::WatchRewardedClick)
      .Method("CancelClick", &UniversalChargerPanel::CancelClick)
      .Method("ChargeUpClick", &UniversalChargerPanel::ChargeUpClick);
}

namespace {
// A missing root, child or button component all end in null, which Init accepts by leaving that
// button unwired.
hw::Button* ButtonUnder(hw::Transform* root, const char* name) {
  hw::Transform* t = root ? root->Find(name) : nullptr;
  return t ? t->gameObject->GetComponent<hw::Button>() : nullptr;
}
}  // namespace

void UniversalChargerPanel::Init(UniversalCharger* charger) {
  // Emptied first, so after a repeated Init the list holds just the new connections.
  links_.clear();
  hw::Transform* window = transform->ChildCount() > 0 ? transform->GetChild(0) : nullptr;
  watchRewarded = ButtonUnder(window, "WatchRewardedBtn");
  cancel = ButtonUnder(window, "CancelBtn");
  // The spelling has to match the object's name in the scene; a corrected one would not find the
  // button.
  chargeUp = ButtonUnder(window, "ChargheUpBtn");
  using P = UniversalChargerPanel;
  if (watchRewarded) links_.push_back(watchRewarded->onClick.Connect(this, &P::WatchRewardedClick));
  if (cancel) links_.push_back(cancel->onClick.Connect(this, &P::CancelClick));
  if (chargeUp) links_.push_back(chargeUp->onClick.Connect(this, &P::ChargeUpClick));
  u_charger = charger;
}

void UniversalChargerPanel::OnEnable() {
  std::vector<LocalizationForTextEditor*> texts;
  // Collected anew on each opening, so texts added under the panel since the last one are
  // included.
  gameObject->GetComponentsInChildren(texts, true);
  const Languages language = GlobalSettings::GetLanguage();
  for (LocalizationForTextEditor* t : texts) t->ApplyLanguage(language);
}

void UniversalChargerPanel::WatchRewardedClick() {
  AdsScript* ads = AdsScript::Instance;
  if (!ads || !u_charger) return;
  // The reward may come after this scene is gone; the ad service drops a request then.
  UniversalCharger* charger = u_charger;
  // The callback captures the charger and not the panel, so it doesn't depend on the panel still
  // being open.
  ads->ShowRewarded([charger] { charger->ReadySetUpTrue(); }, nullptr, "");
}

void UniversalChargerPanel::CancelClick() {
  // The counterpart of the zero set when the panel opens. Hiding the panel without this would
  // leave the game paused.
  hw::Time::timeScale = 1.0f;
  gameObject->SetActive(false);
}

void UniversalChargerPanel::ChargeUpClick() {
  // The button is disabled while the charger is spent, but this method is also registered by name,
  // so the flag is checked here as well.
  if (!UniversalCharger::ready || !u_charger) return;
  if (M_Inventory* inv = M_Inventory::Instance) {
    inv->ChargeBatteriesAndTranquilizersInInventory();
    // Stored with the spent charger, so a restart finds neither the charge nor the day's use lost.
    inv->SaveInventory();
  }
  if (AudioController* audio = AudioController::Instance) audio->Play2DSoundOneShoot(chargeUpSound);
  // Spent after the refill and save. This also disables the charge button on the open panel
  // through SetReadyOrNot.
  u_charger->Spend();
}
