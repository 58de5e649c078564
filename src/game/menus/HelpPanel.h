#pragma once
// The help panel: one entry per running quest (HelpSlot, made by the quest line) and a continue
// button that closes it, giving back the volume a video may have taken. The HUD initialises it
// and hides it; its help button opens it.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/tasks/Connection.h"
#include "engine/tasks/Event.h"

class HelpPanel : public hw::Component {
 public:
  // Raised each time the panel opens (the quest line refreshes its entries then).
  static inline hw::Event<> EnableHelpPanel;

  float debugAudioListenerValue = 1.0f;  // the master volume seen at initialisation

  void Init();
  // The continue button: time runs again, the panel goes, and a master volume left at 0
  // (a rewarded video mutes it while it plays) comes back.
  void Close();

  void OnEnable() override;

 private:
  std::vector<hw::Connection> links_;
};
