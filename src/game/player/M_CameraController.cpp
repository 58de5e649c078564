#include "game/player/M_CameraController.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/ClipAnimation.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "engine/scene/Transform.h"
#include "game/devices/DoorController.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/player/M_FPSController.h"
#include "game/player/M_UIElementsController.h"
#include "game/player/PlayerRaycaster.h"
#include "game/text/PopUp.h"
#include "game/text/PopUpMassages.h"

namespace {
template <class F> void AddCameraStatic(const char* name, F read) {
  hw::Registry::Get().AddStatic({name, [read] {
                                   M_CameraController* c = M_CameraController::Instance;
                                   return c ? read(*c) : hw::StateValue::Null();
                                 }});
}

M_UIElementsController* Hud() { return M_UIElementsController::Instance; }

bool InteractHeld() { return Hud() && Hud()->interactHold; }

void LockControls(bool on) {
  M_FPSController::disableControllers = on;
  M_FPSController::lockCameraMove = on;
}

void HideEyesPanel() {
  if (Hud() && Hud()->eyesPanel) Hud()->eyesPanel->gameObject->SetActive(false);
}
}  // namespace

HW_COMPONENT(M_CameraController) {
  using C = M_CameraController;
  t.Field("parentTransform", &C::parentTransform)
      .Field("cameraPositionOffsetForward", &C::cameraPositionOffsetForward)
      .Expose("startCameraPosition", &C::startCameraPosition)
      .ExposeGetter("KeyHoleInUse", [](const C& c) { return c.KeyHoleInUse(); })
      .ExposeGetter("Peeping", [](const C& c) { return c.Peeping(); })
      // The object is called "Camera" like the component type, so scripted play reads the
      // cameras' poses here.
      .ExposeGetter("cameraLocalPosition", [](const C& c) { return c.transform->LocalPosition(); })
      .ExposeGetter("secondCameraPosition", [](const C& c) {
        return c.secondCameraTransform ? c.secondCameraTransform->Position() : glm::vec3(0.0f);
      })
      .ExposeGetter("secondCameraForward", [](const C& c) {
        return c.secondCameraTransform ? c.secondCameraTransform->Forward() : glm::vec3(0.0f);
      })
      .Method("MoveSecondCameraToTarget", &C::MoveSecondCameraToTarget)
      .Method("MoveSecondCameraToStartPos", &C::MoveSecondCameraToStartPos)
      .Method("CatchUPReaction", &C::CatchUPReaction);
  AddCameraStatic("M_CameraController.peeping", [](C& c) { return hw::StateValue::Bool(c.Peeping()); });
  AddCameraStatic("M_CameraController.keyHoleInUse", [](C& c) { return hw::StateValue::Bool(c.KeyHoleInUse()); });
}

// ---- lifecycle ----------------------------------------------------------------------------

void M_CameraController::OnCreate() {
  if (!hw::ClaimInstance(Instance, this)) return;
  using H = M_UIElementsController;
  SubscribeWhileEnabled(H::keyHoleActivate, &M_CameraController::MoveSecondCameraToTarget);
  SubscribeWhileEnabled(H::keyHoleDeActivate, &M_CameraController::MoveSecondCameraToStartPos);
  SubscribeWhileEnabled(AI_Enemy_Controller::catchUPEvent, &M_CameraController::CatchUPReaction);
  // Set at once as well as before the first frame: the targeting ray may ask for it first.
  mainCamera = GetComponent<hw::Camera>();
  _cameraTransform = transform;
}

void M_CameraController::OnStart() {
  mainCamera = GetComponent<hw::Camera>();
  _cameraTransform = transform;
  if (parentTransform) transform->SetPosition(parentTransform->Position());
  startCameraPosition = transform->LocalPosition();
  hw::Transform* parent = transform->Parent();
  secondCameraTransform = parent ? parent->Find("SecondCamera") : nullptr;
  secondCamera = secondCameraTransform ? secondCameraTransform->gameObject->GetComponent<hw::Camera>() : nullptr;
  if (secondCameraTransform) secondCameraTransform->gameObject->SetActive(false);
}

// ---- every frame --------------------------------------------------------------------------

void M_CameraController::OnUpdate() { Follow(); }

void M_CameraController::Follow() {
  if (!parentTransform) return;
  const glm::vec3 forward = glm::normalize(transform->Forward());
  transform->SetPosition(parentTransform->Position() + forward * cameraPositionOffsetForward);
}

// ---- the peephole -------------------------------------------------------------------------

bool M_CameraController::PeepholeConditions() {
  const DoorController* door = PlayerRaycaster::doorController;
  return door && door->closed && !door->worked && door->keyHoleCameraPlace;
}

bool M_CameraController::Peeping() const { return mainCamera && !mainCamera->Enabled(); }

bool M_CameraController::EyesPlaying() { return Hud() && Hud()->EyesPlaying(); }

void M_CameraController::MoveSecondCameraToTarget() {
  // One peek at a time: a second completed hold while one runs would start a second task.
  if (keyHoleInUse_ || !PeepholeConditions()) return;
  keyHoleInUse_ = true;
  catchUpPending_ = false;
  peekingCor_ = StartTask(PeekingCor(), "PeekingCor");
  if (!peekingCor_.Valid()) {  // refused: nothing will ever end this peek
    keyHoleInUse_ = false;
    return;
  }
  if (Hud()) Hud()->HidePopUpFast();
  // The player has found out how key holes work: the hint retires for good.
  if (PopUp* hint = PopUpMassages::Find("KeyHole")) hint->NumbersOfDisplay(hint->showLimit);
}

void M_CameraController::MoveSecondCameraToStartPos() {
  // Only a peek in progress has anything to end. Neither the door nor the target is asked
  // again here: the neighbour may open the door mid-peek, and the player must still get back.
  // During an eyes animation the running task handles the release itself.
  if (!keyHoleInUse_ || returnCor_.Running() || EyesPlaying()) return;
  StopTask(peekingCor_);
  StartReturn(catchUpPending_);
}

void M_CameraController::CatchUPReaction() {
  if (Peeping() && !EyesPlaying() && !returnCor_.Running()) {
    StopTask(peekingCor_);
    StartReturn(true);
    return;
  }
  // Left to the running task, which must then keep the controls frozen for the catch-up.
  if (keyHoleInUse_) catchUpPending_ = true;
}

void M_CameraController::StartReturn(bool fromCatchUp) {
  returnCor_ = StartTask(ReturnCor(fromCatchUp), "ReturnCor");
}

void M_CameraController::FreeControls() {
  LockControls(false);
  HideEyesPanel();
}

hw::Task M_CameraController::PeekingCor() {
  LockControls(true);
  if (Hud()) Hud()->EyesClose("Eyes_Close");
  while (EyesPlaying()) co_await hw::NextFrame();

  if (InteractHeld()) {
    DoorController* door = PlayerRaycaster::doorController;
    if (door && door->keyHoleCameraPlace && secondCameraTransform) {
      hw::Transform* place = door->keyHoleCameraPlace;
      glm::quat rotation = place->Rotation();
      // Looking at the door from the side its key-hole place faces away from: look through
      // it the other way.
      const glm::vec3 a = glm::normalize(_cameraTransform->Forward());
      const glm::vec3 b = glm::normalize(place->Forward());
      const float angle = glm::degrees(std::acos(glm::clamp(glm::dot(a, b), -1.0f, 1.0f)));
      if (angle > 90.0f) rotation = glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)) * rotation;
      secondCameraTransform->SetPositionAndRotation(place->Position(), rotation);
      secondCameraTransform->gameObject->SetActive(true);
      if (mainCamera) mainCamera->SetEnabled(false);
    }
    if (Hud()) Hud()->EyesOpen("Eyes_Open");
    while (EyesPlaying()) co_await hw::NextFrame();
    if (catchUpPending_) {
      StartReturn(true);
    } else if (!InteractHeld()) {
      StartReturn(false);
    }
    // Otherwise the peephole view stays until the release.
    co_return;
  }

  // Released while the eyes were closing: open them where the player stands.
  if (Hud()) Hud()->EyesOpen("Eyes_Open");
  while (EyesPlaying()) co_await hw::NextFrame();
  keyHoleInUse_ = false;
  if (!catchUpPending_) FreeControls();
  catchUpPending_ = false;
}

hw::Task M_CameraController::ReturnCor(bool fromCatchUp) {
  if (Hud()) Hud()->EyesClose("Eyes_Close");
  while (EyesPlaying()) co_await hw::NextFrame();

  if (secondCameraTransform) {
    secondCameraTransform->SetLocalPosition(glm::vec3(0.0f));
    if (hw::Transform* parent = secondCameraTransform->Parent())
      secondCameraTransform->SetRotation(parent->Rotation());
    secondCameraTransform->gameObject->SetActive(false);
  }
  if (mainCamera) mainCamera->SetEnabled(true);
  if (Hud()) Hud()->EyesOpen("Eyes_Open");
  while (EyesPlaying()) co_await hw::NextFrame();

  keyHoleInUse_ = false;
  // After a catch-up the player stays frozen until the catch sequence lets go.
  if (!fromCatchUp && !catchUpPending_) FreeControls();
  catchUpPending_ = false;
}
