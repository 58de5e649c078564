#pragma once
// The keypad on the HUD (one per scene). A code-locked door opens it; the digits typed are
// compared with the code of the door the player targets (PlayerRaycaster::doorController).
// Its buttons are found under the panel and wired by name: "Clear", "Enter", "Close", and
// "0".."9" for the digits; the display is the descendant text named "CodeText". While it is
// open the desktop cursor is free and the keyboard's digits, Backspace and Enter type too
// (the inventory's slot keys are held off meanwhile, so a typed "1" takes nothing in hand).
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "engine/tasks/Connection.h"
#include "engine/tasks/Event.h"

namespace hw {
class Button;
class Text;
}  // namespace hw
class DoorController;
class LocalizationForTextEditor;

class CodeLockUI : public hw::Component {
 public:
  // After every entry of full length was compared with the code, right or wrong.
  static inline hw::Event<> EnterCodeBtnClick;
  static inline hw::Static<CodeLockUI*> Instance{nullptr};

  std::vector<hw::Button*> buttons;  // every button under the panel, found on creation
  std::vector<int> code;             // the digits entered so far
  hw::AudioClipRef buttoClick, rightCode, wrongCode;

  // A code-locked door activated the panel: the entry starts empty.
  void Enable();
  // The old name of Close, kept for authored calls.
  void Disable() { Close(); }
  void Clear();
  void EnterCode();
  void Close();
  void EnterNumber(int value);

  bool Blocked() const { return blocked; }
  const hw::Text* CodeText() const { return codeText; }
  // How often EnterCodeBtnClick was raised (scripted play reads it).
  int EnterRaised() const { return enterRaised_; }

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

 private:
  hw::Task ErrorPause();
  hw::Task CloseAfterRight();
  void ShowRecord(const char* name);
  void HoldSlotKeys(bool hold);
  static DoorController* Door();

  hw::Text* codeText = nullptr;
  bool blocked = false;
  hw::TaskHandle errorCor, closeCor;
  std::vector<hw::Connection> links_;
  std::vector<LocalizationForTextEditor*> captions_;  // the buttons' localized captions
  std::vector<hw::Button*> heldSlots_;  // the slot buttons made non-interactable while open
  std::string display_;                 // reused: no new text per key
  int enterRaised_ = 0;
};
