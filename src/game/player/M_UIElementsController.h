#pragma once
// The in-game HUD: turns presses on its buttons into the static events the player and the
// devices listen to, runs the interact button's hold progress, and plays the eyes panel.
//
// So far it carries what the player needs; pop-ups, the charge ring, the vignette and the
// other panels plug in here.
#include <string_view>

#include "engine/scene/Component.h"
#include "engine/tasks/Event.h"

namespace hw {
class Button;
class ClipAnimation;
class Image;
}  // namespace hw

class M_UIElementsController : public hw::Component {
 public:
  // A hold of the interact button completed; a hold ended.
  static inline hw::Event<> keyHoleActivate;
  static inline hw::Event<> keyHoleDeActivate;
  static inline hw::Event<> useGrabButtonClick;
  static inline hw::Event<> useGrabButtonDown;
  static inline hw::Event<> useGrabButtonUp;
  static inline hw::Event<> throwButtonClick;
  static inline hw::Event<> throwButtonDown;
  static inline hw::Event<> throwButtonUp;
  // The interact button was clicked at a ladder (or while climbing), at a usable object.
  static inline hw::Event<> interactWithLadder;
  static inline hw::Event<> interactWithUsedObj;
  static inline hw::Event<> interactWithUsedObjStart;
  static inline hw::Event<> interactWithUsedObjStop;

  static inline M_UIElementsController* Instance = nullptr;

  // The jump button is down; the player's physics step consumes it.
  bool jumpButtonPressed = false;

  hw::Button* interactButton = nullptr;  // "Interact_Button"
  hw::Button* grabUseButton = nullptr;   // "Grab_Use_Button"
  hw::Button* throwButton = nullptr;     // "Throw_Button"
  hw::GameObject* keyHole = nullptr;     // "KeyHole", the hold indicator
  hw::Image* keyholeImage = nullptr;
  hw::Image* keyHoleProgressBar = nullptr;  // "KeyHole"'s child "Progress", fill 0..1

  bool interactBtnPressed = false;
  bool interactHold = false;  // the current interact press lasted past 0.5 s
  static inline bool grabUseBtnPressed = false;
  static inline bool throwBtnPressed = false;

  hw::ClipAnimation* eyesPanel = nullptr;  // "EyesPanel": "Eyes_Close", "Eyes_Open"
  hw::Image* center = nullptr;             // "Center", the aim dot

  void EyesClose(std::string_view animName);
  void EyesOpen(std::string_view animName);
  // The eyes panel is playing a clip (callers wait on it).
  bool EyesPlaying() const;
  void HidePopUpFast();
  void ButtonInteractableEnable(hw::Button* button);
  void ButtonInteractableDisable(hw::Button* button);

  void JumpButtonDown();
  void JumpButtonUp();
  void InteractBtnDown();
  void InteractBtnUp();

  void OnCreate() override;

 private:
  void SitStandClick();
  void InteractClick();
  hw::Task InteractHoldCor();
  hw::Task ClearHoldCor();

  hw::Button* jumpButton = nullptr;      // "Jump_Button"
  hw::Button* sitStandButton = nullptr;  // "Sit_Stand_Button"
  hw::TaskHandle holdCor_;
  float holdProgress_ = 0.0f;  // the key-hole fill, also kept without a progress image
};
