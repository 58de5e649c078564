#pragma once
// The universal charger on the player's living-room table: a tap of the interact button at it
// opens its panel on the HUD (the game pauses). It recharges everything once per in-game day;
// a day start or a watched rewarded video readies it again. "ReadyCharger" in the settings
// store keeps its state across restarts. "ReadyText" under its own canvas (a label pinned
// over it) shows while it is ready.
#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "game/player/I_UsedObject.h"

class UniversalChargerPanel;

class UniversalCharger : public hw::Component, public I_UsedObject {
 public:
  static constexpr const char* kReadyKey = "ReadyCharger";

  UniversalChargerPanel* chargerPanel = nullptr;
  hw::GameObject* readyIndicator = nullptr;
  static inline hw::Static<bool> ready{"UniversalCharger.ready", false};

  void UsedProcess() override {}
  // The interact tap: shows the panel and pauses the game.
  void UsedProcessFromInteract() override;
  // Day start, and the reward of the video: ready again (not on the scene's first frame).
  void ReadySetUpTrue();
  void ReadySetUpTrueFromStart();
  // The indicator and the charge button follow `ready`.
  void SetReadyOrNot();
  // The charge button: spent until the next day start or video.
  void Spend();
  // The label's text in the stored language (at the start and when the language changes).
  void ApplyLanguage();

  void OnCreate() override;
  void OnStart() override;

 private:
  uint64_t startFrame_ = 0;
};
