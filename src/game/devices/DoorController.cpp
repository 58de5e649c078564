/*
 * Runs a hinged door: its leaf swings between a closed and an open yaw in per-frame tasks, and
 * using the matching key on it flips its lock. OnStart finds the leaf and sets up the lock and
 * code through the settings store. After that OpenCloseDoor chooses between swinging, reversing,
 * the code panel and the locked pop-up, while UsedProcessStart turns the key. The swings change
 * closed only at their end and keep worked set meanwhile, so the two together tell which way a
 * moving leaf is heading. The navigation obstacle follows closed, locked and closedForEnemy.
 */
#include "game/devices/DoorController.h"

#include <cmath>

#include "engine/navigation/NavMeshObstacle.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/storage/Settings.h"
#include "engine/system/Log.h"
#include "engine/system/Random.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/atmosphere/AudioController.h"
#include "game/devices/CodeLockUI.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/enemy/NoiseMeterController.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/M_Inventory.h"
#include "game/player/M_UIElementsController.h"
#include "game/player/PlayerRaycaster.h"
#include "game/story/GlobalSettings.h"
#include "game/text/PopUpMassages.h"

HW_COMPONENT(DoorController) {
  t.Field("uID", &DoorController::uID)
      .Field("ID", &DoorController::ID)
      .Field("openAngle", &DoorController::openAngle)
      .Field("startAngle", &DoorController::startAngle)
      .Field("openSpeed", &DoorController::openSpeed)
      .Field("closed", &DoorController::closed)
      .Field("closedForEnemy", &DoorController::closedForEnemy)
      .Field("hidenPlaceDoor", &DoorController::hidenPlaceDoor)
      .Field("clockWiseOpen", &DoorController::clockWiseOpen)
      .Field("locked", &DoorController::locked)
      .Field("key", &DoorController::key)
      .Field("usageTime", &DoorController::usageTime)
      .Field("closedSound", &DoorController::closedSound)
      .Field("openDoorSound", &DoorController::openDoorSound)
      .Field("closeDoorSound", &DoorController::closeDoorSound)
      .Field("useKeySound", &DoorController::useKeySound)
      .Field("isCodeLock", &DoorController::isCodeLock)
      .Field("code", &DoorController::code)
      .Field("codeText", &DoorController::codeText)
      .Expose("worked", &DoorController::worked)
      .Expose("usedProgress", &DoorController::usedProgress)
      .Expose("doorTransform", &DoorController::doorTransform)
      .Expose("keyHoleCameraPlace", &DoorController::keyHoleCameraPlace)
      .ExposeGetter("usedInProcess", [](const DoorController& d) { return d.UsedInProcess(); })
      .ExposeGetter("obstacleOn", [](const DoorController& d) { return d.Obstacle() && d.Obstacle()->Enabled(); })
      .ExposeGetter("leafYaw", [](const DoorController& d) {
        // This is the raw Euler yaw, without the wrap that LeafYaw applies for the swings.
        return d.doorTransform ? double(d.doorTransform->LocalEulerAngles().y) : 0.0;
      })
      .Method("NeedKeyPopUp", &DoorController::NeedKeyPopUp)
      .Method("UsedProcess", &DoorController::UsedProcess)
      .Method("UsedProcessStop", &DoorController::UsedProcessStop);
  // Scripted play can raise it by name; there is no door to hand over then.
  hw::Registry::Get().AddEvent({"DoorController.OpenDoorEvent", [] { DoorController::OpenDoorEvent.Raise(nullptr); }});
}

namespace {

constexpr float kQuietDistance = 4.0f;  // the neighbour this close hears nothing of the door
constexpr float kRattleNoise = 0.3f;
// Raised for the player's swings at any distance from the enemy, while the rattle is first checked
// with EnemyFar.
constexpr float kSwingNoise = 0.35f;

// Yaw read back from the leaf, in (-180, 180] the way the swing targets are written.
float Normalised(float yaw) {
  // A reading of 270 becomes -90. Without the wrap, a door opening from 0 towards -90 would read
  // 270 after passing zero and keep turning through a whole circle.
  if (yaw >= 180.0f) yaw -= 360.0f;
  if (yaw < -180.0f) yaw += 360.0f;
  return yaw;
}

void ShowPopUp(const char* name, float seconds) {
  if (M_UIElementsController* hud = M_UIElementsController::Instance) hud->ShowPopUp(PopUpMassages::Find(name), seconds);
}

void PlayAt(const hw::AudioClipRef& clip, const glm::vec3& where) {
  if (clip && AudioController::Instance) AudioController::Instance->Play3DSoundOneShoot(clip, where);
}

void PlayerNoise(float level) {
  if (NoiseMeterController::Instance) NoiseMeterController::Instance->NoiseLevel(level);
}

// The stored digits; false for anything that is not one decimal digit per character.
bool ParseCode(const std::string& s, std::vector<int>& out) {
  // On failure out is left untouched. CodeAndLockSetUp depends on that, as it still needs the
  // authored length of code to draw a new one.
  if (s.empty()) return false;
  std::vector<int> digits;
  digits.reserve(s.size());
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    digits.push_back(c - '0');
  }
  out = std::move(digits);
  return true;
}

}  // namespace

std::vector<int> DoorController::CodeGenerator(int length) {
  std::vector<int> digits;
  // A zero or negative length gives an empty code, and the check also keeps the cast to size_t
  // below from turning a negative into a huge reserve.
  if (length <= 0) return digits;
  digits.reserve(size_t(length));
  for (int i = 0; i < length; ++i) digits.push_back(hw::Random::Range(0, 10));
  return digits;
}

std::vector<int> DoorController::CodeGenerator(int length, hw::Random& stream) {
  std::vector<int> digits;
  if (length <= 0) return digits;
  digits.reserve(size_t(length));
  // Same drawing as above, but from the caller's stream, so the shared generator is not advanced.
  for (int i = 0; i < length; ++i) digits.push_back(stream.NextInt(0, 10));
  return digits;
}

std::string DoorController::CodeString(const std::vector<int>& digits) {
  std::string s;
  s.reserve(digits.size());
  // Clamping keeps one character per digit, which ParseCode needs to read the string back: {4, 0,
  // 12} is written as "409".
  for (int d : digits) s.push_back(char('0' + (d < 0 ? 0 : d > 9 ? 9 : d)));
  return s;
}

// ---- set-up ---------------------------------------------------------------------------------

void DoorController::FindParts() {
  // The key of the lock must be the same on every run: never a fresh GUID here.
  if (ID.empty()) ID = !uID.empty() ? uID : transform->Path();

  // The leaf is the last object tagged "Door" in hierarchy order, the door's own included.
  hw::Transform* leaf = nullptr;
  // An explicit stack walks the tree depth first, parents before children. Children are pushed in
  // reverse so that the first is popped first, and each later match replaces the earlier one.
  std::vector<hw::Transform*> stack{transform};
  while (!stack.empty()) {
    hw::Transform* t = stack.back();
    stack.pop_back();
    if (t->gameObject->CompareTag("Door")) leaf = t;
    const auto& kids = t->Children();
    for (size_t i = kids.size(); i-- > 0;) stack.push_back(kids[i]);
  }
  doorTransform = leaf;
  keyHoleCameraPlace = leaf ? leaf->Find("CameraPlace") : nullptr;
  obstacle = leaf ? leaf->gameObject->GetComponent<hw::NavMeshObstacle>() : nullptr;
  // A swing re-carves where the leaf comes to rest, not on each of its frames.
  if (obstacle) obstacle->carveOnlyStationary = true;
}

// Usable objects are tracked by raw pointer, so the raycaster is told while this door still
// exists.
DoorController::~DoorController() { PlayerRaycaster::Forget(this); }

void DoorController::OnCreate() { FindParts(); }

void DoorController::OnStart() {
  // Searching again picks up changes to the hierarchy since OnCreate. The ID stays as it was,
  // because FindParts fills it only when empty.
  FindParts();
  if (!doorTransform) hw::LogWarning("DoorController: no leaf tagged \"Door\" under " + transform->Path());
  CodeAndLockSetUp();
}

void DoorController::CodeAndLockSetUp(hw::Random* stream) {
  // The lock is stored under the bare ID and the code under "Code" plus the ID, so the two entries
  // of one door do not collide.
  const std::string codeKey = "Code" + ID;
  if (isCodeLock && !code.empty()) {
    // A stored string that is not all digits is treated as no code at all.
    if (!hw::Settings::HasKey(codeKey) || !ParseCode(hw::Settings::GetString(codeKey), code))
      code = stream ? CodeGenerator(int(code.size()), *stream) : CodeGenerator(int(code.size()));
  }

  // The obstacle as authored: off while closed, unless locked against the enemy too.
  if (closed && obstacle) SetObstacle(false);
  // Must follow the line above, which has just switched off the obstacle of every closed door.
  if (locked && closedForEnemy && closed) SetObstacle(true);

  // A new game writes the authored lock over any stored one. A continued game reads it back, and a
  // missing entry counts as 0, that is unlocked.
  if (GlobalSettings::GetNewGame()) {
    hw::Settings::SetInt(ID, locked ? 1 : 0);
    if (codeText && isCodeLock && !code.empty()) hw::Settings::SetString(codeKey, CodeString(code));
  } else {
    locked = hw::Settings::GetInt(ID, 0) == 1;
    // The restored lock decides the obstacle, or the enemy would plan through a door he
    // cannot open (or around one he can).
    if (closed) ApplyObstacleRule();
  }

  if (codeText && isCodeLock && !code.empty() && hw::Settings::HasKey(codeKey)) codeText->SetText(CodeString(code));
}

// ---- helpers --------------------------------------------------------------------------------

void DoorController::SetObstacle(bool on) {
  if (obstacle) obstacle->SetEnabled(on);
}

void DoorController::ApplyObstacleRule() {
  if (!obstacle) return;
  // An open leaf always blocks. A closed one blocks only when it is both locked and closed for the
  // enemy, since he walks through any other door.
  SetObstacle(!closed || (locked && closedForEnemy));
}

void DoorController::SetKeyHoleProgress(float fill) {
  if (M_UIElementsController* hud = M_UIElementsController::Instance)
    if (hud->keyHoleProgressBar) hud->keyHoleProgressBar->SetFillAmount(fill);
}

float DoorController::LeafYaw() const { return doorTransform ? Normalised(doorTransform->LocalEulerAngles().y) : 0.0f; }

void DoorController::SetLeafYaw(float yaw) {
  if (!doorTransform) return;
  // Only the yaw is replaced; the leaf keeps its authored pitch and roll.
  glm::vec3 e = doorTransform->LocalEulerAngles();
  e.y = yaw;
  doorTransform->SetLocalEulerAngles(e);
}

bool DoorController::EnemyFar() const {
  const AI_Enemy_Controller* enemy = AI_Enemy_Controller::Instance;
  if (!enemy) return true;
  const hw::Transform* leaf = doorTransform ? doorTransform : transform;
  // The distance is measured in three dimensions, so height counts too, and exactly 4 m is still
  // near.
  return glm::distance(enemy->transform->Position(), leaf->Position()) > kQuietDistance;
}

// ---- opening and closing --------------------------------------------------------------------

void DoorController::OpenCloseDoor(bool enemy) {
  // Both flags are needed to stop the enemy. A door that is merely locked opens for him further
  // down and stays locked.
  if (enemy && locked && closedForEnemy) return;

  if (worked) {
    // Reverse where the leaf stands: the interrupted swing's end never happens.
    StopAllTasks();
    // closed still holds the state from before the interrupted swing. If it is true the leaf was
    // opening, so it now goes back to shut; if false, it was closing and reopens.
    if (closed)
      closeCor = StartTask(CloseDoor(enemy), "CloseDoorCor");
    else
      openCor = StartTask(OpenDoor(enemy), "OpenDoorCor");
    return;
  }
  // This comes before the lock check, so an open door can be shut even while it is locked.
  if (!closed) {
    if (doorTransform) closeCor = StartTask(CloseDoor(enemy), "CloseDoorCor");
    return;
  }
  if (!locked || enemy) {
    if (doorTransform) openCor = StartTask(OpenDoor(enemy), "OpenDoorCor");
    return;
  }

  // Closed, locked, and the player tried it.
  if (isCodeLock) {
    // A code lock answers with its panel alone: no pop-up, rattle or key hint follows.
    if (M_UIElementsController* hud = M_UIElementsController::Instance; hud && hud->codeLockUI) {
      hud->codeLockUI->gameObject->SetActive(true);
      hud->codeLockUI->Enable();
    }
    return;
  }
  ShowPopUp("Locked", 2.0f);
  const hw::Transform* leaf = doorTransform ? doorTransform : transform;
  PlayAt(closedSound, leaf->Position());
  if (EnemyFar()) PlayerNoise(kRattleNoise);
  // The hint waits 2.1 s so that it comes after the 2 s "Locked" message instead of replacing it.
  if (key) InvokeCall("NeedKeyPopUp", 2.1f, [this] { NeedKeyPopUp(); });
}

bool DoorController::InteractClick(bool afterHold) {
  if (afterHold) return false;
  OpenCloseDoor(false);
  return true;
}

void DoorController::NeedKeyPopUp() {
  if (M_UIElementsController::Instance) M_UIElementsController::Instance->HidePopUpFast();
  const InventoryItem* item = M_Inventory::currentInvItem;
  // Any item of type Key suppresses the hint, even one that does not fit this door;
  // UsedProcessStart tells the player about a wrong key.
  if (item && item->type == InventoryObjType::Key) return;
  ShowPopUp("NeedKey", 2.0f);
}

// Swings from wherever the leaf stands, so a reversal needs no special case. Callers make sure
// there is a leaf, because doorTransform is used here unchecked.
hw::Task DoorController::OpenDoor(bool enemy) {
  worked = true;
  float angle = LeafYaw();
  if (!enemy) {
    PlayAt(openDoorSound, doorTransform->Position());
    PlayerNoise(kSwingNoise);
  }
  // With startAngle 0 and openAngle 90 the target is 90 for a clockwise door and -90 for the other
  // kind.
  const float target = clockWiseOpen ? startAngle + float(openAngle) : startAngle - float(openAngle);
  if (clockWiseOpen) {
    while (angle < target) {
      // At openSpeed 90 a frame of 0.1 s turns the leaf by 9 degrees. The yaw is then read back,
      // so the loop tests the leaf's real position.
      SetLeafYaw(angle + openSpeed * hw::Time::deltaTime);
      angle = LeafYaw();
      co_await hw::NextFrame();
    }
  } else {
    while (angle > target) {
      SetLeafYaw(angle - openSpeed * hw::Time::deltaTime);
      angle = LeafYaw();
      co_await hw::NextFrame();
    }
  }
  // The last step may overshoot, so the leaf is set exactly on the target.
  SetLeafYaw(target);
  closed = false;
  worked = false;
  SetObstacle(true);
  // Raised last, so listeners find the door open, at rest and with its obstacle on.
  OpenDoorEvent.Raise(this);
}

hw::Task DoorController::CloseDoor(bool enemy) {
  worked = true;
  float angle = LeafYaw();
  // A clockwise door opened by raising the yaw, so closing lowers it, and the other kind does the
  // reverse. A leaf already at startAngle skips both loops.
  if (clockWiseOpen) {
    while (angle > startAngle) {
      SetLeafYaw(angle - openSpeed * hw::Time::deltaTime);
      angle = LeafYaw();
      co_await hw::NextFrame();
    }
  } else {
    while (angle < startAngle) {
      SetLeafYaw(angle + openSpeed * hw::Time::deltaTime);
      angle = LeafYaw();
      co_await hw::NextFrame();
    }
  }
  SetLeafYaw(startAngle);
  worked = false;
  // Must be set before ApplyObstacleRule, which reads it.
  closed = true;
  // Shut, the leaf no longer blocks paths, except a door locked against the enemy.
  ApplyObstacleRule();
  // The closing sound and noise come when the leaf lands, whereas the opening ones come as it
  // starts to move.
  if (!enemy) {
    PlayAt(closeDoorSound, doorTransform->Position());
    PlayerNoise(kSwingNoise);
  }
}

// ---- the key --------------------------------------------------------------------------------

void DoorController::UsedProcess() { UsedProcessStart(true, 1.0f); }

void DoorController::UsedProcessStart(bool resetProgress, float speedCoef) {
  hw::GameObject* held = M_Inventory::objInHands;
  if (!held) return;
  // The very object in hand is compared, so another key of the same type is refused.
  if (held != key) {
    ShowPopUp("WrongKey", 2.0f);
    return;
  }
  // The lock turns only while the door is shut, which keeps the bolt from being thrown on an open
  // leaf.
  if (!closed) {
    ShowPopUp("CloseTheDoorFirst", 3.0f);
    return;
  }
  // Without the reset, turning resumes from the progress left by an interrupted use.
  if (resetProgress) usedProgress = 0.0f;
  StopTask(usedCor);
  // A second use while the key turns stops the turning.
  if (usedInProcess) return;
  usedInProcess = true;  // before the start: a zero usage time finishes within it
  usedCor = StartTask(UseKeyCor(speedCoef), "UsedProcessCor");
  // Without a task nothing would clear the flag later.
  if (!usedCor) usedInProcess = false;
}

hw::Task DoorController::UseKeyCor(float speedCoef) {
  // With usageTime 2 and speedCoef 1, half a second of turning fills a quarter of the bar. A usage
  // time of zero skips the loop, so the division never meets it.
  while (usedProgress < usageTime) {
    usedProgress += hw::Time::deltaTime * speedCoef;
    SetKeyHoleProgress(usedProgress / usageTime);
    if (useKeySound && AudioController::Instance) AudioController::Instance->Play2DSoundLoopStart(useKeySound);
    if (EnemyFar()) PlayerNoise(kRattleNoise);
    co_await hw::NextFrame();
  }
  usedInProcess = false;
  // One key use toggles the lock, so the same action locks and unlocks.
  locked = !locked;
  if (locked && closedForEnemy)
    SetObstacle(true);
  else if (!locked)
    SetObstacle(false);
  // Stored at once, so that a continued game finds the lock as the player left it.
  hw::Settings::SetInt(ID, locked ? 1 : 0);
  SetKeyHoleProgress(0.0f);
}

void DoorController::UsedProcessStop() {
  if (usedCor.Valid()) {
    // Stopping the task skips its ending, so the lock stays as it was and the running flag has to
    // be cleared here.
    StopTask(usedCor);
    usedInProcess = false;
  }
  SetKeyHoleProgress(0.0f);
}
