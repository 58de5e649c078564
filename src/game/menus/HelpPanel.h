#pragma once
// The help panel: one entry per running quest (HelpSlot, made by the quest line), a view that
// labels the on-screen controls, and a continue button that closes it, giving back the volume
// a video may have taken. The HUD initialises it and hides it; its help button opens it.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/tasks/Connection.h"
#include "engine/tasks/Event.h"

namespace hw {
class Button;
class Image;
class GameObject;
}  // namespace hw
class LocalizationForTextEditor;

class HelpPanel : public hw::Component {
 public:
  // Raised each time the panel opens (the quest line refreshes its entries then).
  static inline hw::Event<> EnableHelpPanel;

  hw::Button* controlBtn = nullptr;        // "ControlBtn"
  hw::Button* continueBtn = nullptr;       // "ContinueBtn"
  hw::GameObject* helpWindow = nullptr;    // the child "Border": the list view
  hw::Button* backToHelpWindow = nullptr;  // the child "BackBtn"
  float debugAudioListenerValue = 1.0f;    // the master volume seen at initialisation

  void Init();
  // The continue button: time runs again, the panel goes, and a master volume left at 0
  // (a rewarded video mutes it while it plays) comes back.
  void Close();
  // The controls view: the list goes, the HUD labels its controls, the back button shows.
  void ControlHelpEnable();
  // Back to the list.
  void BackToHelp();

  void OnEnable() override;
  void OnDisable() override;

 private:
  // The panel's own localized texts, rewritten at every language change (shown or not).
  void ApplyLanguage();
  std::vector<LocalizationForTextEditor*> texts_;
  std::vector<hw::GameObject*> labels_;  // the controls view's labels beside the panel
  hw::Image* window_ = nullptr;           // the panel's shade, lighter in the controls view
  float windowAlpha_ = 1.0f;
  std::vector<hw::Connection> links_;
};
