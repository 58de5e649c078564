#pragma once
// The help panel and its template entry. The HUD initialises both and hides them; the
// entries themselves come with the help panel. So far the panel only closes (giving back the
// volume a video may have taken) and a slot asks for its quest's paid hint.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/tasks/Connection.h"

class HelpPanel : public hw::Component {
 public:
  float debugAudioListenerValue = 1.0f;  // the master volume seen at initialisation

  void Init();
  // The continue button: time runs again, the panel goes, and a master volume left at 0
  // (a rewarded video mutes it while it plays) comes back.
  void Close();

 private:
  std::vector<hw::Connection> links_;
};

class HelpSlot : public hw::Component {
 public:
  std::string questName;

  void Init();
  // The slot's paid-hint button: a rewarded video whose reward shows the quest's markers.
  void ButtonClickReaction();

 private:
  std::vector<hw::Connection> links_;
};
