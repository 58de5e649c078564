/*
 * Runs the player's on-screen HUD: it finds its widgets by name, wires the buttons to its own
 * handlers, and turns presses, holds and releases into events and calls on the targeted device. A
 * press stores the device under the player's aim, and the matching release goes to that stored
 * device even if the aim has moved since. The interact, grab/use and throw buttons share pressed
 * flags that make them refuse one another. Timed tasks fill the key hole bar and the throw ring,
 * and others hide pop-ups and the pause menu. OnCreate must run first, because the lookups and
 * links are made there, and the handlers mostly tolerate a widget that was not found.
 */
#include "game/player/M_UIElementsController.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/animation/ClipAnimation.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Singleton.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/atmosphere/AudioController.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/devices/CodeLockUI.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/menus/HelpPanel.h"
#include "game/story/HelpSlot.h"
#include "game/menus/PauseMenuUIController.h"
#include "game/player/Interactable.h"
#include "game/player/M_FPSController.h"
#include "game/player/PlayerRaycaster.h"
#include "game/story/FinalScreenHelper.h"
#include "game/story/GlobalSettings.h"
#include "game/story/StoryLineHelper.h"
#include "game/text/PopUp.h"
#include "game/text/TextLanguageChanger.h"

HW_COMPONENT(M_UIElementsController) {
  using H = M_UIElementsController;
  // The names are plain strings, so renaming a member leaves its text unchanged, and anything that
  // looks the member up by that text depends on it. useGrabState is exposed as an int, which makes
  // the enumerators' order visible outside the class.
  t.Field("keyHoleImageSprite", &H::keyHoleImageSprite)
      .Field("keyHoleProgressBarSprite", &H::keyHoleProgressBarSprite)
      .Field("hideImageSprite", &H::hideImageSprite)
      .Field("hideProgressBarSprite", &H::hideProgressBarSprite)
      .Field("unhideImageSprite", &H::unhideImageSprite)
      .Field("unhideProgressBarSprite", &H::unhideProgressBarSprite)
      .Field("transperentSprite", &H::transperentSprite)
      .Field("grabBtnSprite", &H::grabBtnSprite)
      .Field("useBtnSprite", &H::useBtnSprite)
      .Field("shootBtnSprite", &H::shootBtnSprite)
      .Field("reloadBtnSprite", &H::reloadBtnSprite)
      .Field("circleColor", &H::circleColor)
      .Field("afterStartTutorial", &H::afterStartTutorial)
      .Expose("jumpButtonPressed", &H::jumpButtonPressed)
      .Expose("interactBtnPressed", &H::interactBtnPressed)
      .Expose("interactHold", &H::interactHold)
      .Expose("popUpShowed", &H::popUpShowed)
      .ExposeGetter("CircleProgress", [](const H& h) { return h.CircleProgress(); })
      .ExposeGetter("KeyHoleProgress", [](const H& h) { return h.KeyHoleProgress(); })
      .ExposeGetter("useGrabState", [](const H& h) { return static_cast<int>(h.useGrabState); })
      // What the throw button raised so far, and the ring's fill its last throw read.
      .ExposeGetter("throwButtonClickRaised", [](const H& h) { return h.ThrowButtonClickRaised(); })
      .ExposeGetter("throwButtonUpRaised", [](const H& h) { return h.ThrowButtonUpRaised(); })
      .ExposeGetter("throwChargeAtUp", [](const H& h) { return h.ThrowChargeAtUp(); })
      .Method("JumpButtonDown", &H::JumpButtonDown)
      .Method("JumpButtonUp", &H::JumpButtonUp)
      .Method("InteractBtnDown", &H::InteractBtnDown)
      .Method("InteractBtnUp", &H::InteractBtnUp)
      .Method("UseGrabBtnDown", &H::UseGrabBtnDown)
      .Method("UseGrabBtnUp", &H::UseGrabBtnUp)
      .Method("ThrowButtonDown", &H::ThrowButtonDown)
      .Method("ThrowButtonUp", &H::ThrowButtonUp)
      .Method("StartInteractWithUsedObj", &H::StartInteractWithUsedObj)
      .Method("StopInteractWithUsedObj", &H::StopInteractWithUsedObj)
      .Method("EnableVignette", &H::EnableVignette)
      .Method("DisableVignette", &H::DisableVignette)
      .Method("EnableHelpTexts", &H::EnableHelpTexts)
      .Method("DisableHelpTexts", &H::DisableHelpTexts);
  // These four events get a registered name here. The grab/use, throw and
  // interactWithUsedObjStart/Stop events are raised further down but are not registered in this
  // function.
  hw::RegisterEvent("M_UIElementsController.keyHoleActivate", &H::keyHoleActivate);
  hw::RegisterEvent("M_UIElementsController.keyHoleDeActivate", &H::keyHoleDeActivate);
  hw::RegisterEvent("M_UIElementsController.interactWithLadder", &H::interactWithLadder);
  hw::RegisterEvent("M_UIElementsController.interactWithUsedObj", &H::interactWithUsedObj);
}

namespace {
// By name anywhere in the HUD's scene, inactive objects too: while the scene is still being
// set up, objects created after this one are not active yet.
hw::GameObject* FindInScene(hw::Scene* scene, std::string_view name) {
  if (!scene) return hw::GameObject::Find(name);
  // The first object with the name wins, so a duplicate later in the scene's list is never
  // reached. Destroyed objects still in the list are skipped.
  for (auto& obj : scene->Objects())
    if (obj->name == name && !obj->IsDestroyed()) return obj.get();
  return nullptr;
}

// Null covers both a missing object and one without the component, so callers need one check. Only
// the first namesake is asked: if it lacks the component, a later one that has it is not tried.
template <class C> C* FindComponent(hw::Scene* scene, std::string_view name) {
  hw::GameObject* g = FindInScene(scene, name);
  return g ? g->GetComponent<C>() : nullptr;
}

template <class C> C* FindChild(hw::GameObject* parent, std::string_view name) {
  if (!parent) return nullptr;
  hw::Transform* t = parent->transform->Find(name);
  return t ? t->gameObject->GetComponent<C>() : nullptr;
}

// Switches off the component's whole game object, not the component alone, and accepts null so
// that optional widgets need no check at the call.
void Hide(hw::Component* c) {
  if (c) c->gameObject->SetActive(false);
}
}  // namespace

void M_UIElementsController::OnCreate() {
  // When the claim fails, nothing below runs: this object subscribes to nothing, looks nothing up
  // and attaches no buttons, so presses are not handled twice.
  if (!hw::ClaimInstance(Instance, this)) return;
  SubscribeWhileEnabled(AI_Enemy_Controller::startPursuit, &M_UIElementsController::EnableVignette);
  SubscribeWhileEnabled(AI_Enemy_Controller::stopPursuit, &M_UIElementsController::DisableVignette);
  hw::Scene* scene = gameObject->GetScene();
  using H = M_UIElementsController;

  center = FindComponent<hw::Image>(scene, "Center");
  circle = center ? FindChild<hw::Image>(center->gameObject, "Circle") : nullptr;
  // Runs after the circle lookup so that the image and the stored value both start at zero.
  // Without an image only the stored value is set, and CircleProgress falls back to it.
  SetCircle(0.0f);
  popUpMassage = FindComponent<hw::Text>(scene, "PopUpText");
  Hide(popUpMassage);
  jumpButton = FindComponent<hw::Button>(scene, "Jump_Button");
  sitStandButton = FindComponent<hw::Button>(scene, "Sit_Stand_Button");
  interactButton = FindComponent<hw::Button>(scene, "Interact_Button");
  grabUseButton = FindComponent<hw::Button>(scene, "Grab_Use_Button");
  throwButton = FindComponent<hw::Button>(scene, "Throw_Button");
  keyHole = FindInScene(scene, "KeyHole");
  vignette = FindInScene(scene, "Vignette");
  eyesPanel = FindComponent<hw::ClipAnimation>(scene, "EyesPanel");

  // Presses and releases: the scene wires them in the original layout; here the HUD attaches
  // them itself so a scene file cannot forget one.
  if (jumpButton) {
    // The connections are collected in buttonLinks_, which keeps all of the HUD's button links in
    // one place.
    buttonLinks_.push_back(jumpButton->onPointerDown.Connect(this, &H::JumpButtonDown));
    buttonLinks_.push_back(jumpButton->onPointerUp.Connect(this, &H::JumpButtonUp));
  }
  if (sitStandButton) buttonLinks_.push_back(sitStandButton->onClick.Connect(this, &H::SitStandClick));
  if (interactButton) {
    buttonLinks_.push_back(interactButton->onClick.Connect(this, &H::InteractClick));
    buttonLinks_.push_back(interactButton->onPointerDown.Connect(this, &H::InteractBtnDown));
    buttonLinks_.push_back(interactButton->onPointerDown.Connect(this, &H::StartInteractWithUsedObj));
    buttonLinks_.push_back(interactButton->onPointerUp.Connect(this, &H::InteractBtnUp));
    buttonLinks_.push_back(interactButton->onPointerUp.Connect(this, &H::StopInteractWithUsedObj));
    // Starts disabled, like the grab/use and throw buttons below; ButtonInteractableEnable is this
    // class's way to switch one on.
    interactButton->SetInteractable(false);
  }
  if (grabUseButton) {
    buttonLinks_.push_back(grabUseButton->onClick.Connect(this, &H::UseGrabClick));
    buttonLinks_.push_back(grabUseButton->onPointerDown.Connect(this, &H::UseGrabBtnDown));
    buttonLinks_.push_back(grabUseButton->onPointerUp.Connect(this, &H::UseGrabBtnUp));
    grabUseButton->SetInteractable(false);
  }
  if (throwButton) {
    buttonLinks_.push_back(throwButton->onClick.Connect(this, &H::ThrowClick));
    buttonLinks_.push_back(throwButton->onPointerDown.Connect(this, &H::ThrowButtonDown));
    buttonLinks_.push_back(throwButton->onPointerUp.Connect(this, &H::ThrowButtonUp));
    throwButton->SetInteractable(false);
  }
  if (keyHole) {
    keyholeImage = keyHole->GetComponent<hw::Image>();
    keyHoleProgressBar = FindChild<hw::Image>(keyHole, "Progress");
    if (keyHoleProgressBar) keyHoleProgressBar->SetFillAmount(0.0f);
    keyHole->SetActive(false);
  }
  if (vignette) vignette->SetActive(false);
  Hide(eyesPanel);

  pauseMenu = hw::GameObject::FindObjectOfType<PauseMenuUIController>(true);
  // The menu is initialised here but not hidden with the other panels: it stays as it is until
  // HidePauseMenuCor runs at the end of a frame.
  if (pauseMenu) pauseMenu->InitElements();
  if (auto* texts = gameObject->GetComponent<TextLanguageChanger>()) texts->StartInit();

  if (auto* b = FindChild<hw::Button>(gameObject, "Pause_Button")) {
    pauseButton = b;
    buttonLinks_.push_back(pauseButton->onClick.Connect(this, &H::PauseClick));
  }
  timeText = FindComponent<hw::Text>(scene, "TimeText");
  hintPointImage = FindChild<hw::Image>(gameObject, "HintPoint");
  Hide(hintPointImage);
  if (auto* b = FindChild<hw::Button>(gameObject, "HelpBtn")) {
    helpButton = b;
    buttonLinks_.push_back(helpButton->onClick.Connect(this, &H::HelpClick));
  }

  helpSlotPrefab = hw::GameObject::FindObjectOfType<HelpSlot>(true);
  if (helpSlotPrefab) {
    helpSlotPrefab->Init();
    Hide(helpSlotPrefab);
  }
  helpPanel = hw::GameObject::FindObjectOfType<HelpPanel>(true);
  if (helpPanel) {
    helpPanel->Init();
    Hide(helpPanel);
  }
  finalScreen = hw::GameObject::FindObjectOfType<FinalScreenHelper>(true);
  if (finalScreen) {
    finalScreen->Init();
    Hide(finalScreen);
  }

  helpTexts = hw::GameObject::FindGameObjectsWithTag("HelpText");
  // The list is filled before the objects are switched off and then kept, so EnableHelpTexts can
  // switch the same ones on again without another search.
  for (hw::GameObject* g : helpTexts) g->SetActive(false);

  // Only a continued game plays the opening eyes from here; for a new game this function leaves
  // the eyes panel hidden.
  if (!GlobalSettings::GetNewGame() && eyesPanel) EyesOpen("Eyes_Open");
  for (hw::GameObject* g : afterStartTutorial)
    if (g) g->SetActive(false);
}

void M_UIElementsController::OnStart() {
  // Another object's setup may come after this one's OnCreate, so the code lock's instance is read
  // only now. Hide accepts null if there is none.
  codeLockUI = CodeLockUI::Instance;
  Hide(codeLockUI);
  StartTask(HidePauseMenuCor(), "HidePauseMenuCor");
}

hw::Task M_UIElementsController::HidePauseMenuCor() {
  // Waiting for the end of the frame leaves the menu object active during the frame in which the
  // HUD starts.
  co_await hw::EndOfFrame();
  Hide(pauseMenu);
}

// ---- pictures and flags ---------------------------------------------------------------------

void M_UIElementsController::EyesClose(std::string_view animName) {
  if (!eyesPanel) return;
  // The panel was hidden in OnCreate, so it has to be active before the clip is played.
  eyesPanel->gameObject->SetActive(true);
  eyesPanel->Play(animName);
}

// Opening and closing share one path; only the clip name decides which way the eyes move.
void M_UIElementsController::EyesOpen(std::string_view animName) { EyesClose(animName); }

// Without a panel this is false, so code that waits for the eyes to finish is not held up.
bool M_UIElementsController::EyesPlaying() const { return eyesPanel && eyesPanel->IsPlaying(); }

void M_UIElementsController::UseGrabButtonChangeSprite(UseGrabSpriteSelection selection) {
  // Indexed by the selection's integer value, so this order must match the enumerators: value 2
  // picks shootBtnSprite. A new enumerator needs an entry here as well.
  hw::Sprite* pics[] = {grabBtnSprite, useBtnSprite, shootBtnSprite, reloadBtnSprite};
  // Recorded before the button check, so the state is right even in a HUD without the button.
  useGrabState = selection;
  if (!grabUseButton) return;
  if (auto* img = grabUseButton->gameObject->GetComponent<hw::Image>()) img->sprite = pics[static_cast<int>(selection)];
}

void M_UIElementsController::ButtonInteractableEnable(hw::Button* button) {
  if (button) button->SetInteractable(true);
}

void M_UIElementsController::ButtonInteractableDisable(hw::Button* button) {
  if (button) button->SetInteractable(false);
}

void M_UIElementsController::ChangeKeyHoleImage(hw::Sprite* main, hw::Sprite* progress) {
  if (keyholeImage) keyholeImage->sprite = main;
  if (keyHoleProgressBar) keyHoleProgressBar->sprite = progress;
}

// The pursuit quest and the music change join here once the quest line and the music are in
// the game.
void M_UIElementsController::EnableVignette() {
  if (vignette) vignette->SetActive(true);
  if (StoryLineHelper::Instance) StoryLineHelper::Instance->StartQuest("NeutralizatorFind", false);
  if (AudioController* audio = AudioController::Instance) {
    // The flag goes up only after this request for the pursuit theme, while DisableVignette lowers
    // it before asking for the next track. Keep both orders, so that the end of a pursuit never
    // asks for music with the flag still up.
    audio->PlayMusicSmoothChangeTrack(audio->pursuitTheme);
    AudioController::dontChangeTracks = true;
  }
}

void M_UIElementsController::DisableVignette() {
  if (vignette) vignette->SetActive(false);
  AudioController::dontChangeTracks = false;
  if (AudioController* audio = AudioController::Instance) {
    // Being in the basement outweighs the time of day: at day in the basement the dark theme
    // plays, and the main theme needs both day and being outside it.
    const bool dark = !TimeNWeatherController::day || TimeNWeatherController::inBasement;
    audio->PlayMusicSmoothChangeTrack(dark ? audio->darkTheme : audio->mainTheme);
  }
}

void M_UIElementsController::EnableHelpTexts() {
  for (hw::GameObject* g : helpTexts) g->SetActive(true);
}

void M_UIElementsController::DisableHelpTexts() {
  for (hw::GameObject* g : helpTexts) g->SetActive(false);
}

// A hold on a usable object: the targeted device hears the press, and the release goes to
// the same device.
void M_UIElementsController::StartInteractWithUsedObj() {
  // Stored at the press, so a later change of aim does not redirect the release. Live is asked
  // only after the event, because a handler may have made the device go away or called Forget.
  interactDevice_ = PlayerRaycaster::interactTarget;
  interactWithUsedObjStart.Raise();
  if (Interactable* device = interactDevice_.Live()) device->InteractStart();
}

void M_UIElementsController::StopInteractWithUsedObj() {
  InteractTarget pressed = interactDevice_;
  // Cleared before anyone is told, so a handler that begins a new press keeps the device it
  // stores.
  interactDevice_ = {};
  interactWithUsedObjStop.Raise();
  if (Interactable* device = pressed.Live()) device->InteractStop();
}

// Drops a device from all three remembered presses. The press itself goes on and its events are
// still raised, but the later release finds no device to call.
void M_UIElementsController::Forget(const Interactable* device) {
  for (InteractTarget* t : {&holdDevice_, &interactDevice_, &useDevice_})
    if (t->device == device) *t = {};
}

// The image's own fill is the first source, since other code can set it directly; the stored value
// serves only a HUD without the image.
float M_UIElementsController::CircleProgress() const { return circle ? circle->fillAmount : circleProgress_; }

float M_UIElementsController::KeyHoleProgress() const {
  return keyHoleProgressBar ? keyHoleProgressBar->fillAmount : holdProgress_;
}

void M_UIElementsController::SetCircle(float fill) {
  // The clamp makes a full ring exactly 1, which the charge loop's test relies on: 0.99 plus a
  // frame of 0.02 is stored as 1, not 1.01.
  circleProgress_ = std::clamp(fill, 0.0f, 1.0f);
  if (circle) circle->SetFillAmount(circleProgress_);
}

// ---- pop-ups --------------------------------------------------------------------------------

void M_UIElementsController::ShowPopUp(PopUp* popUp, float showTime) {
  if (!popUp) return;
  // The counter's setter adds; a young game is lifted to 30 s so a first interval counts.
  int now = GlobalSettings::GameTime();
  if (now < 30) {
    // The setter adds, so it is given the difference: at 12 seconds it gets 18. The subtraction is
    // done in 64 bits and capped, because 30 minus a very negative value does not fit an int.
    GlobalSettings::SetGameTime(int(std::min<int64_t>(INT_MAX, 30 - int64_t(now))));  // a damaged store may hold INT_MIN
    now = 30;
  }
  // With a limit of 3, the fourth showing is refused. The interval is then counted from the end of
  // the last showing: lastShowTime 100 and interval 60 refuse until 160. The sum is 64-bit so that
  // large values cannot overflow.
  if (popUp->NumbersOfDisplay() >= popUp->showLimit) return;
  if (int64_t(now) < int64_t(popUp->lastShowTime) + popUp->interval) return;
  if (popUpMassage) {
    // This happens even while another message shows. If the first has 5 seconds and a second
    // arrives after 3, the second is visible for about 2, and neither its count nor its
    // lastShowTime changes.
    popUpMassage->SetText(popUp->displayedText);
    popUpMassage->gameObject->SetActive(true);
  }
  // A second message while one shows only takes over the line; the first timer runs on.
  if (popUpShowed) return;
  StopTask(hidePopUpCor);
  popUpShowed = true;
  hidePopUpCor = StartTask(HidePopUpCor(popUp, showTime), "HidePopUpCor");
}

hw::Task M_UIElementsController::HidePopUpCor(PopUp* popUp, float showTime) {
  co_await hw::Seconds(showTime);
  if (popUpMassage) {
    popUpMassage->SetText("");
    popUpMassage->gameObject->SetActive(false);
  }
  // The showing is counted when its time is up, not when it begins, so a message cut short by
  // HidePopUpFast does not use up its limit or restart its interval.
  popUp->NumbersOfDisplay(popUp->NumbersOfDisplay() + 1);
  popUp->lastShowTime = GlobalSettings::GameTime();
  popUpShowed = false;
}

void M_UIElementsController::HidePopUpFast() {
  // The timer must stop as well: left running, it would later blank whatever message had been
  // shown in the meantime.
  StopTask(hidePopUpCor);
  if (popUpMassage) {
    popUpMassage->SetText("");
    popUpMassage->gameObject->SetActive(false);
  }
  popUpShowed = false;
}

// ---- buttons --------------------------------------------------------------------------------

void M_UIElementsController::JumpButtonDown() { jumpButtonPressed = true; }
// The jump button raises no event here; it only keeps a flag that is true from press to release,
// for other code to read.
void M_UIElementsController::JumpButtonUp() { jumpButtonPressed = false; }

void M_UIElementsController::SitStandClick() {
  if (M_FPSController::Instance) M_FPSController::Instance->CrouchOnOff();
}

void M_UIElementsController::PauseClick() {
  if (!pauseMenu) return;
  // The menu object has been inactive since HidePauseMenuCor, so it is switched on before it is
  // told of the click.
  pauseMenu->gameObject->SetActive(true);
  pauseMenu->OnPauseBtnClick();
}

void M_UIElementsController::HelpClick() {
  // Without a panel there would be nothing to resume from.
  if (!helpPanel) return;
  helpPanel->gameObject->SetActive(true);
  // Nothing in this class sets the time scale back, so whatever closes the help panel has to do
  // it.
  hw::Time::timeScale = 0.0f;
}

void M_UIElementsController::InteractClick() {
  // While the throw or grab/use button is down, the click is dropped, so two thumbs cannot start
  // two actions at once.
  if (throwBtnPressed || grabUseBtnPressed) return;
  Interactable* device = PlayerRaycaster::interactTarget.Get().Live();
  // A device worked by the click itself (a door, a drawer) takes it first. The click that
  // ends a hold (the peephole) works nothing.
  if (device && device->InteractClick(interactHold)) return;
  bool climbing = M_FPSController::Instance && M_FPSController::Instance->Climbing();
  if (PlayerRaycaster::ladderHelper || climbing) {
    // A climbing player gets here even with no ladder under the aim. The return keeps the same
    // click from also working a used object.
    interactWithLadder.Raise();
    return;
  }
  if (PlayerRaycaster::usedObject) interactWithUsedObj.Raise();
  if (device) device->UsedProcessFromInteract();
}

void M_UIElementsController::InteractBtnDown() {
  interactBtnPressed = true;
  holdProgress_ = 0.0f;
  if (keyHoleProgressBar) keyHoleProgressBar->SetFillAmount(0.0f);
  holdDevice_ = PlayerRaycaster::interactTarget;
  // A device may have nothing to hold for (a door without a key hole to peek through); a
  // hiding place's own leaf is held to hide.
  Interactable* device = holdDevice_.Live();
  // A hold is timed only while the key hole picture is showing. With no device at all it still
  // runs, and then only the event is raised when the bar is full.
  if (keyHole && keyHole->ActiveSelf() && (!device || device->OffersHold() || PlayerRaycaster::hidePlace))
    holdCor_ = StartTask(InteractHoldCor(), "InteractHoldCor");
}

void M_UIElementsController::InteractBtnUp() {
  interactBtnPressed = false;
  // Released within the first half second, the task ends before interactHold is set, so the press
  // counts as a plain click.
  StopTask(holdCor_);
  holdProgress_ = 0.0f;
  if (keyHoleProgressBar) keyHoleProgressBar->SetFillAmount(0.0f);
  // After a real hold the flag and the device are kept until the end of the frame, so a click
  // handled in the same frame still sees interactHold and can be ignored by the device.
  if (interactHold)
    StartTask(ClearHoldCor(), "ClearHoldCor");
  else
    holdDevice_ = {};
}

hw::Task M_UIElementsController::InteractHoldCor() {
  hw::Log("StartPress");
  co_await hw::Seconds(0.5);
  // From here the press is a hold, even if the bar never fills. The bar gains one per second, so
  // it is full about 1.5 seconds after the press.
  interactHold = true;
  while (interactBtnPressed && holdProgress_ < 1.0f) {
    holdProgress_ = std::min(1.0f, holdProgress_ + hw::Time::deltaTime);
    if (keyHoleProgressBar) keyHoleProgressBar->SetFillAmount(holdProgress_);
    // Leaving here activates the key hole in the frame the bar fills, without waiting for another.
    if (holdProgress_ >= 1.0f) break;
    co_await hw::NextFrame();
  }
  if (holdProgress_ >= 1.0f) {
    keyHoleActivate.Raise();
    if (Interactable* device = holdDevice_.Live()) device->KeyHoleActivate();
    hw::Log("keyHoleActivate?.Invoke()");
  }
}

hw::Task M_UIElementsController::ClearHoldCor() {
  co_await hw::EndOfFrame();
  interactHold = false;
  InteractTarget held = holdDevice_;
  holdDevice_ = {};
  // Raised after any hold past half a second, even one released before the bar was full, so
  // listeners can get it without a keyHoleActivate before it.
  keyHoleDeActivate.Raise();
  if (Interactable* device = held.Live()) device->KeyHoleDeActivate();
}

void M_UIElementsController::UseGrabClick() {
  if (throwBtnPressed || interactBtnPressed) return;
  useGrabButtonClick.Raise();
  if (Interactable* device = PlayerRaycaster::interactTarget.Get().Live()) device->UseGrabClick();
}

void M_UIElementsController::UseGrabBtnDown() {
  if (throwBtnPressed || interactBtnPressed) return;
  grabUseBtnPressed = true;
  // Kept for the release, which goes to this device even if the aim has moved on.
  useDevice_ = PlayerRaycaster::interactTarget;
  useGrabButtonDown.Raise();
  if (Interactable* device = useDevice_.Live()) device->UseGrabDown();
}

// A release ends its own button's press even when another button went down meanwhile (two
// thumbs): refusing it would leave the button down for good and every other action refused.
// Only a release whose press was refused is refused.
void M_UIElementsController::UseGrabBtnUp() {
  if (!grabUseBtnPressed && (throwBtnPressed || interactBtnPressed)) return;
  grabUseBtnPressed = false;
  InteractTarget pressed = useDevice_;
  useDevice_ = {};
  // Devices drive these fills during a timed use; the release stops the one it began on.
  if (CircleProgress() > 0.0f || KeyHoleProgress() > 0.0f) {
    // A release with both fills at zero does not get here, so a useGrabButtonDown is not always
    // followed by a useGrabButtonUp.
    useGrabButtonUp.Raise();
    if (Interactable* device = pressed.Live()) device->UseGrabUp();
  }
}

void M_UIElementsController::ThrowClick() {
  if (grabUseBtnPressed || interactBtnPressed) return;
  ++throwButtonClickRaised_;
  throwButtonClick.Raise();
}

void M_UIElementsController::ThrowButtonDown() {
  if (grabUseBtnPressed || interactBtnPressed) return;
  throwBtnPressed = true;
  throwButtonDown.Raise();
  // Ends a charge left from an earlier press, so two tasks never fill the ring together at double
  // speed.
  StopTask(chargeCor_);
  chargeCor_ = StartTask(ThrowChargeCor(hw::Time::time), "ThrowChargeCor");
}

// Refused, like the grab/use release, only when its press was.
void M_UIElementsController::ThrowButtonUp() {
  if (!throwBtnPressed && (grabUseBtnPressed || interactBtnPressed)) return;
  throwBtnPressed = false;
  // The ring stays empty for the first half second, so a quick tap gives only the click. Released
  // at 0.9 seconds, the fill is about 0.4 and throwButtonUp is raised.
  if (CircleProgress() > 0.0f) {
    ++throwButtonUpRaised_;
    throwChargeAtUp_ = CircleProgress();
    // Handlers can still read the charge from CircleProgress, because the ring is emptied only
    // after this call.
    throwButtonUp.Raise();
  }
  // The task is stopped before the ring is emptied, so it cannot add to the fill again after the
  // release.
  StopTask(chargeCor_);
  SetCircle(0.0f);
}

// Waits half a second from the press time, then fills the ring at one per second, so a full charge
// takes about 1.5 seconds. Once full, the task ends and the ring stays at 1 until ThrowButtonUp
// empties it.
hw::Task M_UIElementsController::ThrowChargeCor(double pressTime) {
  while (hw::Time::time - pressTime < 0.5) co_await hw::NextFrame();
  while (CircleProgress() < 1.0f) {
    SetCircle(CircleProgress() + hw::Time::deltaTime);
    if (CircleProgress() >= 1.0f) break;
    co_await hw::NextFrame();
  }
}
