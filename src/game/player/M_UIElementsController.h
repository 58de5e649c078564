#pragma once
// The in-game HUD: hands presses on its buttons to the targeted device (Interactable.h) and
// raises the static events the player and other listeners hear, runs the two hold indicators (the key-hole progress of the interact
// button, the charge ring of the throw button), shows one pop-up at a time, plays the eyes
// panel and the pursuit vignette, and sets up the panels it owns.
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Curve.h"
#include "engine/scene/Static.h"
#include "engine/tasks/Connection.h"
#include "engine/tasks/Event.h"
#include "game/player/InteractTarget.h"
#include "game/player/UseGrabSpriteSelection.h"

namespace hw {
class Button;
class ClipAnimation;
class Image;
class Text;
struct Sprite;
}  // namespace hw
class PopUp;
class HelpPanel;
class HelpSlot;
class PauseMenuUIController;
class CodeLockUI;
class FinalScreenHelper;

class M_UIElementsController : public hw::Component {
 public:
  // A hold of the interact button completed; a hold ended.
  static inline hw::Event<> keyHoleActivate;
  static inline hw::Event<> keyHoleDeActivate;
  static inline hw::Event<> useGrabButtonClick;
  static inline hw::Event<> useGrabButtonDown;
  // Released while the charge ring or the key-hole progress shows some fill.
  static inline hw::Event<> useGrabButtonUp;
  static inline hw::Event<> throwButtonClick;
  static inline hw::Event<> throwButtonDown;
  // Released with charge: listeners read CircleProgress() while it is raised.
  static inline hw::Event<> throwButtonUp;
  // The interact button was clicked at a ladder (or while climbing), at a usable object.
  static inline hw::Event<> interactWithLadder;
  static inline hw::Event<> interactWithUsedObj;
  static inline hw::Event<> interactWithUsedObjStart;
  static inline hw::Event<> interactWithUsedObjStop;

  static inline hw::Static<M_UIElementsController*> Instance{nullptr};

  // The jump button is down; the player's physics step consumes it.
  bool jumpButtonPressed = false;

  hw::Button* interactButton = nullptr;  // "Interact_Button"
  hw::Button* grabUseButton = nullptr;   // "Grab_Use_Button"
  hw::Button* throwButton = nullptr;     // "Throw_Button"
  hw::Text* popUpMassage = nullptr;      // "PopUpText"
  hw::GameObject* keyHole = nullptr;     // "KeyHole", the hold indicator
  hw::Image* keyholeImage = nullptr;
  hw::Image* keyHoleProgressBar = nullptr;  // "KeyHole"'s child "Progress", fill 0..1
  hw::Image* hintPointImage = nullptr;      // "HintPoint": template of the quest markers

  hw::Sprite* keyHoleImageSprite = nullptr;
  hw::Sprite* keyHoleProgressBarSprite = nullptr;
  hw::Sprite* hideImageSprite = nullptr;
  hw::Sprite* hideProgressBarSprite = nullptr;
  hw::Sprite* unhideImageSprite = nullptr;
  hw::Sprite* unhideProgressBarSprite = nullptr;
  hw::Sprite* transperentSprite = nullptr;

  UseGrabSpriteSelection useGrabState = UseGrabSpriteSelection::Grab;
  hw::Sprite* grabBtnSprite = nullptr;
  hw::Sprite* useBtnSprite = nullptr;
  hw::Sprite* shootBtnSprite = nullptr;
  hw::Sprite* reloadBtnSprite = nullptr;

  bool interactBtnPressed = false;
  bool interactHold = false;  // the current interact press lasted past 0.5 s
  static inline hw::Static<bool> grabUseBtnPressed{"M_UIElementsController.grabUseBtnPressed", false};
  static inline hw::Static<bool> throwBtnPressed{"M_UIElementsController.throwBtnPressed", false};

  hw::ClipAnimation* eyesPanel = nullptr;  // "EyesPanel": "Eyes_Close", "Eyes_Open"
  hw::GameObject* vignette = nullptr;      // "Vignette", shown during a pursuit
  hw::Image* center = nullptr;             // "Center", the aim dot
  hw::Image* circle = nullptr;             // "Center"'s child "Circle", the charge ring
  hw::Gradient circleColor;                // the ring's colour by progress (devices read it)

  hw::Button* pauseButton = nullptr;  // "Pause_Button"
  hw::Button* helpButton = nullptr;   // "HelpBtn"
  HelpPanel* helpPanel = nullptr;
  HelpSlot* helpSlotPrefab = nullptr;
  PauseMenuUIController* pauseMenu = nullptr;
  CodeLockUI* codeLockUI = nullptr;
  hw::Text* timeText = nullptr;  // "TimeText", written by the clock
  FinalScreenHelper* finalScreen = nullptr;
  std::vector<hw::GameObject*> afterStartTutorial;

  bool popUpShowed = false;  // a pop-up is showing with its hide timer running

  // The charge ring's fill. Devices drive the ring's image during their timed uses, so the
  // image is the truth when there is one.
  float CircleProgress() const;
  // The key-hole progress fill, likewise.
  float KeyHoleProgress() const;

  // How often the throw button raised its click and its charged release, and the ring's fill
  // at the last release (scripted play reads them).
  int ThrowButtonClickRaised() const { return throwButtonClickRaised_; }
  int ThrowButtonUpRaised() const { return throwButtonUpRaised_; }
  float ThrowChargeAtUp() const { return throwChargeAtUp_; }

  void ShowPopUp(PopUp* popUp, float showTime);
  void HidePopUpFast();
  void EyesClose(std::string_view animName);
  void EyesOpen(std::string_view animName);
  // The eyes panel is playing a clip (callers wait on it).
  bool EyesPlaying() const;
  void UseGrabButtonChangeSprite(UseGrabSpriteSelection selection);
  void ButtonInteractableEnable(hw::Button* button);
  void ButtonInteractableDisable(hw::Button* button);
  void ChangeKeyHoleImage(hw::Sprite* main, hw::Sprite* progress);
  void EnableVignette();
  void DisableVignette();
  void EnableHelpTexts();
  void DisableHelpTexts();
  void StartInteractWithUsedObj();
  void StopInteractWithUsedObj();

  void JumpButtonDown();
  void JumpButtonUp();
  void InteractBtnDown();
  void InteractBtnUp();
  void UseGrabBtnDown();
  void UseGrabBtnUp();
  void ThrowButtonDown();
  void ThrowButtonUp();

  // A device that goes gets no release of a press it had.
  void Forget(const Interactable* device);

  void OnCreate() override;
  void OnStart() override;

 private:
  void SitStandClick();
  void InteractClick();
  void UseGrabClick();
  void ThrowClick();
  void PauseClick();
  void HelpClick();
  void SetCircle(float fill);
  hw::Task InteractHoldCor();
  hw::Task ClearHoldCor();
  hw::Task ThrowChargeCor(double pressTime);
  hw::Task HidePopUpCor(PopUp* popUp, float showTime);
  hw::Task HidePauseMenuCor();

  // The device each press went to; its release goes there too, wherever the player looks.
  InteractTarget holdDevice_;      // interact button: the key-hole hold
  InteractTarget interactDevice_;  // interact button: the hold on a usable object
  InteractTarget useDevice_;       // grab/use button

  std::vector<hw::Connection> buttonLinks_;  // the HUD's handlers on its buttons
  hw::Button* jumpButton = nullptr;      // "Jump_Button"
  hw::Button* sitStandButton = nullptr;  // "Sit_Stand_Button"
  std::vector<hw::GameObject*> helpTexts;
  hw::TaskHandle holdCor_;
  hw::TaskHandle chargeCor_;
  hw::TaskHandle hidePopUpCor;
  float holdProgress_ = 0.0f;    // the key-hole fill, also kept without a progress image
  float circleProgress_ = 0.0f;  // the ring's fill, also kept without a ring image
  int throwButtonClickRaised_ = 0;
  int throwButtonUpRaised_ = 0;
  float throwChargeAtUp_ = 0.0f;
};
