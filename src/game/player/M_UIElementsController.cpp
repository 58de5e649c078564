#include "game/player/M_UIElementsController.h"

#include <algorithm>

#include "engine/animation/ClipAnimation.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Singleton.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/player/M_FPSController.h"
#include "game/player/PlayerRaycaster.h"

HW_COMPONENT(M_UIElementsController) {
  t.Expose("jumpButtonPressed", &M_UIElementsController::jumpButtonPressed)
      .Expose("interactBtnPressed", &M_UIElementsController::interactBtnPressed)
      .Expose("interactHold", &M_UIElementsController::interactHold)
      .Method("JumpButtonDown", &M_UIElementsController::JumpButtonDown)
      .Method("JumpButtonUp", &M_UIElementsController::JumpButtonUp)
      .Method("InteractBtnDown", &M_UIElementsController::InteractBtnDown)
      .Method("InteractBtnUp", &M_UIElementsController::InteractBtnUp);
  hw::RegisterEvent("M_UIElementsController.keyHoleActivate", &M_UIElementsController::keyHoleActivate);
  hw::RegisterEvent("M_UIElementsController.interactWithLadder", &M_UIElementsController::interactWithLadder);
}

namespace {
// By name anywhere in the HUD's scene, inactive objects too: while the scene is still being
// set up, objects created after this one are not active yet.
hw::GameObject* FindInScene(hw::Scene* scene, std::string_view name) {
  if (!scene) return hw::GameObject::Find(name);
  for (auto& obj : scene->Objects())
    if (obj->name == name && !obj->IsDestroyed()) return obj.get();
  return nullptr;
}
}  // namespace

template <class C> static C* FindComponent(hw::Scene* scene, std::string_view name) {
  hw::GameObject* g = FindInScene(scene, name);
  return g ? g->GetComponent<C>() : nullptr;
}

void M_UIElementsController::OnCreate() {
  if (!hw::ClaimInstance(Instance, this, [] {
        grabUseBtnPressed = false;
        throwBtnPressed = false;
      }))
    return;
  hw::Scene* scene = gameObject->GetScene();
  center = FindComponent<hw::Image>(scene, "Center");
  jumpButton = FindComponent<hw::Button>(scene, "Jump_Button");
  sitStandButton = FindComponent<hw::Button>(scene, "Sit_Stand_Button");
  interactButton = FindComponent<hw::Button>(scene, "Interact_Button");
  grabUseButton = FindComponent<hw::Button>(scene, "Grab_Use_Button");
  throwButton = FindComponent<hw::Button>(scene, "Throw_Button");
  keyHole = FindInScene(scene, "KeyHole");
  eyesPanel = FindComponent<hw::ClipAnimation>(scene, "EyesPanel");

  if (jumpButton) {
    jumpButton->onPointerDown.Subscribe(this, &M_UIElementsController::JumpButtonDown);
    jumpButton->onPointerUp.Subscribe(this, &M_UIElementsController::JumpButtonUp);
  }
  if (sitStandButton) sitStandButton->onClick.Subscribe(this, &M_UIElementsController::SitStandClick);
  if (interactButton) {
    interactButton->onClick.Subscribe(this, &M_UIElementsController::InteractClick);
    interactButton->onPointerDown.Subscribe(this, &M_UIElementsController::InteractBtnDown);
    interactButton->onPointerUp.Subscribe(this, &M_UIElementsController::InteractBtnUp);
    interactButton->SetInteractable(false);
  }
  if (grabUseButton) grabUseButton->SetInteractable(false);
  if (throwButton) throwButton->SetInteractable(false);
  if (keyHole) {
    keyholeImage = keyHole->GetComponent<hw::Image>();
    if (hw::Transform* p = keyHole->transform->Find("Progress")) keyHoleProgressBar = p->gameObject->GetComponent<hw::Image>();
    keyHole->SetActive(false);
  }
  if (eyesPanel) eyesPanel->gameObject->SetActive(false);
}

void M_UIElementsController::EyesClose(std::string_view animName) {
  if (!eyesPanel) return;
  eyesPanel->gameObject->SetActive(true);
  eyesPanel->Play(animName);
}

void M_UIElementsController::EyesOpen(std::string_view animName) { EyesClose(animName); }

bool M_UIElementsController::EyesPlaying() const { return eyesPanel && eyesPanel->IsPlaying(); }

void M_UIElementsController::HidePopUpFast() {}

void M_UIElementsController::ButtonInteractableEnable(hw::Button* button) {
  if (button) button->SetInteractable(true);
}

void M_UIElementsController::ButtonInteractableDisable(hw::Button* button) {
  if (button) button->SetInteractable(false);
}

void M_UIElementsController::JumpButtonDown() { jumpButtonPressed = true; }
void M_UIElementsController::JumpButtonUp() { jumpButtonPressed = false; }

void M_UIElementsController::SitStandClick() {
  if (M_FPSController::Instance) M_FPSController::Instance->CrouchOnOff();
}

void M_UIElementsController::InteractClick() {
  if (throwBtnPressed || grabUseBtnPressed) return;
  bool climbing = M_FPSController::Instance && M_FPSController::Instance->Climbing();
  if (PlayerRaycaster::ladderHelper || climbing) {
    interactWithLadder.Raise();
    return;
  }
  // Doors, drawers and usable devices answer here once they have their targets.
}

void M_UIElementsController::InteractBtnDown() {
  interactBtnPressed = true;
  holdProgress_ = 0.0f;
  if (keyHoleProgressBar) keyHoleProgressBar->SetFillAmount(0.0f);
  if (keyHole && keyHole->ActiveSelf()) holdCor_ = StartTask(InteractHoldCor(), "InteractHoldCor");
}

void M_UIElementsController::InteractBtnUp() {
  interactBtnPressed = false;
  StopTask(holdCor_);
  holdProgress_ = 0.0f;
  if (keyHoleProgressBar) keyHoleProgressBar->SetFillAmount(0.0f);
  if (interactHold) StartTask(ClearHoldCor(), "ClearHoldCor");
}

hw::Task M_UIElementsController::InteractHoldCor() {
  hw::Log("StartPress");
  co_await hw::Seconds(0.5);
  interactHold = true;
  while (interactBtnPressed && holdProgress_ < 1.0f) {
    holdProgress_ = std::min(1.0f, holdProgress_ + hw::Time::deltaTime);
    if (keyHoleProgressBar) keyHoleProgressBar->SetFillAmount(holdProgress_);
    if (holdProgress_ >= 1.0f) break;
    co_await hw::NextFrame();
  }
  if (holdProgress_ >= 1.0f) {
    keyHoleActivate.Raise();
    hw::Log("keyHoleActivate?.Invoke()");
  }
}

hw::Task M_UIElementsController::ClearHoldCor() {
  co_await hw::EndOfFrame();
  interactHold = false;
  keyHoleDeActivate.Raise();
}
