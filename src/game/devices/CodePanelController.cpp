/*
 * Runs the hidden storage panel as a door worked by a keypad. A tap reaches OpenCloseDoor, which
 * shows the call-for-help hint, moves the panel or opens the keypad; a keypad entry comes back
 * through the EnterCodeBtnClick event. Both routes end in OpenClose, which picks the direction
 * from closed and starts Slide. Slide keeps worked set for the whole move and changes closed only
 * on arrival, so requests made in between are dropped.
 */
#include "game/devices/CodePanelController.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/system/Log.h"
#include "engine/ui/Text.h"
#include "engine/tasks/Time.h"
#include "engine/system/Random.h"
#include "game/atmosphere/AudioController.h"
#include "game/core/RandomStream.h"
#include "game/devices/AlarmButtonController.h"
#include "game/devices/CodeLockUI.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/enemy/EnemyRaycaster.h"
#include "game/enemy/NoiseController.h"
#include "game/enemy/NoiseMeterController.h"
#include "game/player/M_FPSController.h"
#include "game/player/M_UIElementsController.h"
#include "game/player/PlayerRaycaster.h"
#include "game/story/StoryLineHelper.h"
#include "game/text/PopUpMassages.h"

HW_COMPONENT(CodePanelController) {
  t.Field("uID", &DoorController::uID)
      .Field("ID", &DoorController::ID)
      .Field("closed", &DoorController::closed)
      .Field("locked", &DoorController::locked)
      .Field("isCodeLock", &DoorController::isCodeLock)
      .Field("code", &DoorController::code)
      .Field("codeText", &DoorController::codeText)
      .Field("openDoorSound", &DoorController::openDoorSound)
      .Field("closeDoorSound", &DoorController::closeDoorSound)
      .Field("targetPosition", &CodePanelController::targetPosition)
      .Field("startPosition", &CodePanelController::startPosition)
      .Field("speed", &CodePanelController::speed)
      .Field("animObj", &CodePanelController::animObj)
      .Field("openAlarm", &CodePanelController::openAlarm)
      .Expose("worked", &DoorController::worked)
      .Expose("doorTransform", &DoorController::doorTransform)
      .Method("OpenClose", &CodePanelController::OpenClose);
}

namespace {
constexpr float kLoudest = 1.0f;  // the noise meter's top
}

void CodePanelController::OnCreate() {
  DoorController::OnCreate();
  SubscribeWhileEnabled(CodeLockUI::EnterCodeBtnClick, &CodePanelController::OnCodeEntered);
}

void CodePanelController::OnStart() {
  // No leaf, key hole or obstacle: the panel is the storage's wall.
  if (ID.empty()) ID = !uID.empty() ? uID : transform->Path();
  keyHoleCameraPlace = nullptr;
  obstacle = nullptr;
  hw::GameObject* storage = hw::GameObject::Find("HidenStorage");
  doorTransform = storage ? storage->transform : nullptr;
  if (!doorTransform) hw::LogWarning("CodePanelController: no \"HidenStorage\" for " + transform->Path());
  if (animObj) animObj->SetActive(false);
  // Its own stream: adding the shelter's code leaves every other draw of the run as it was.
  hw::Random stream = RandomStreamFor(ID);
  // The stream is made from ID, so the fallback ID has to be settled before this point.
  CodeAndLockSetUp(&stream);
}

// Every keypad entry is heard, but only one typed at this panel works it: a right code at
// another door must not slide the shelter.
void CodePanelController::OnCodeEntered() {
  // The event is raised for wrong codes too. EnterCode clears locked before raising it only when
  // the code matched, so after a wrong one the panel is still locked and OpenClose turns the call
  // away.
  if (PlayerRaycaster::doorController.Get() == this) OpenClose();
}

void CodePanelController::OpenCloseDoor(bool /*enemy*/) {
  // Tested before anything else, so until the alarm even an unlocked panel answers a tap with the
  // hint alone.
  if (!AlarmButtonController::alarmEnabled) {
    if (StoryLineHelper* story = StoryLineHelper::Instance) story->StartQuest("CallForHelp", false);
    if (M_UIElementsController* hud = M_UIElementsController::Instance)
      hud->ShowPopUp(PopUpMassages::Find("CallForHelpHint"), 5.0f);
    return;
  }
  if (worked) return;
  // The keypad is only for a panel both closed and locked. One that is open yet locked also comes
  // through here, and OpenClose leaves it where it is.
  if (!closed || !locked) {
    OpenClose();
    return;
  }
  if (isCodeLock) {
    if (M_UIElementsController* hud = M_UIElementsController::Instance; hud && hud->codeLockUI) {
      // Activating the object brings on the keypad's OnEnable, which frees the cursor and holds
      // the slot keys; Enable then refreshes the captions and empties the last entry.
      hud->codeLockUI->gameObject->SetActive(true);
      hud->codeLockUI->Enable();
    }
  }
}

void CodePanelController::OpenClose() {
  // Repeats the worked test because a keypad entry gets here without passing OpenCloseDoor.
  // Without the storage object there is nothing to move, so the call ends here.
  if (locked || worked || !doorTransform) return;
  if (closed)
    openCor = StartTask(Slide(targetPosition, true), "OpenDoorCor");
  else
    closeCor = StartTask(Slide(startPosition, false), "CloseDoorCor");
}

hw::Task CodePanelController::Slide(glm::vec3 to, bool opening) {
  // Keeps a second slide from pulling the same transform towards the other end.
  worked = true;
  if (animObj) animObj->SetActive(true);
  // The neighbour hears the panel go and comes for the player.
  if (EnemyRaycaster* eyes = EnemyRaycaster::Instance; eyes && M_FPSController::Instance)
    eyes->lastSightPosition = M_FPSController::Instance->transform->Position();
  if (AI_Enemy_Controller* enemy = AI_Enemy_Controller::Instance) enemy->PlayerDetected();
  const hw::AudioClipRef& sound = opening ? openDoorSound : closeDoorSound;
  while (true) {
    const glm::vec3 at = doorTransform->LocalPosition();
    // The exact comparison can end the loop because the last step assigns the target itself, not a
    // computed point near it. A panel already in place skips the loop.
    if (at == to) break;
    const glm::vec3 d = to - at;
    const float left = glm::length(d);
    const float step = speed * hw::Time::deltaTime;
    // At speed 1 and a frame of 0.02 s the step is 0.02: with 0.5 left the panel moves 4% of the
    // way, with 0.015 left it lands on the target instead of overshooting.
    doorTransform->SetLocalPosition(step >= left ? to : at + d * (step / left));
    const glm::vec3 where = doorTransform->Position();
    if (sound && AudioController::Instance) AudioController::Instance->Play3DSoundLoopStart(sound, where);
    // The noise is tied to animObj: a panel without one slides without raising the meter or
    // reporting a noise.
    if (animObj && animObj->ActiveSelf()) {
      if (NoiseMeterController* meter = NoiseMeterController::Instance) meter->NoiseLevel(kLoudest);
      if (NoiseController* noise = NoiseController::Instance) noise->NoiseInfo(::NoiseInfo(where, kLoudest));
    }
    co_await hw::NextFrame();
  }
  if (animObj) animObj->SetActive(false);
  closed = !opening;
  worked = false;
}
