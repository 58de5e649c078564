#pragma once
// The universal charger's panel on the HUD: "watch a video" (a rewarded video readies a spent
// charger), "cancel" (closes the panel, the game runs again) and "charge up" (every battery
// and tranquilizer dart carried is full again; only while the charger is ready). Its charger
// wires it before the first frame and hides it.
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/tasks/Connection.h"

namespace hw {
class Button;
}
class UniversalCharger;

class UniversalChargerPanel : public hw::Component {
 public:
  hw::Button* watchRewarded = nullptr;  // "WatchRewardedBtn"
  hw::Button* cancel = nullptr;         // "CancelBtn"
  hw::Button* chargeUp = nullptr;       // "ChargheUpBtn"
  hw::AudioClipRef chargeUpSound;
  UniversalCharger* u_charger = nullptr;

  // Finds the three buttons under the panel's first child and wires them.
  void Init(UniversalCharger* charger);

  void WatchRewardedClick();
  void CancelClick();
  void ChargeUpClick();

  // Its texts in the stored language, as it opens (no language changes while it is open).
  void OnEnable() override;

 private:
  std::vector<hw::Connection> links_;
};
