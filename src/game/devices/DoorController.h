#pragma once
// Every door of the town: a leaf (the last descendant tagged "Door") that swings about its
// vertical axis. The player opens it with the interact button, peeks through its key hole and
// turns its key; the neighbour opens and shuts it on his walks, silently, and is stopped only
// by a door that is locked *and* closed for him. The lock (and a code) survive a restart in
// the settings store under the door's ID; nothing of a door is in the save file.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/tasks/Event.h"
#include "game/player/I_UsedObject.h"

namespace hw {
class NavMeshObstacle;
class Random;
class Text;
class Transform;
}  // namespace hw

class DoorController : public hw::Component, public I_UsedObject {
 public:
  // A door finished opening (by anybody); the argument is the door.
  static inline hw::Event<DoorController*> OpenDoorEvent;

  std::string uID;                       // authored GUID text
  // The settings key of the lock: the authored ID, else uID, else the door's scene path
  // (stable across runs, so a restart finds the same lock).
  std::string ID;
  hw::Transform* doorTransform = nullptr;  // the leaf, found before the first frame
  int openAngle = 90;
  float startAngle = 0.0f;               // the leaf's local yaw when closed
  float openSpeed = 1.0f;                // degrees per second
  bool closed = true;
  bool closedForEnemy = false;
  bool hidenPlaceDoor = false;
  bool worked = false;                   // a swing is in progress
  bool clockWiseOpen = true;             // opening increases the yaw
  bool locked = false;
  hw::GameObject* key = nullptr;         // the one key object that fits
  hw::Transform* keyHoleCameraPlace = nullptr;
  float usedProgress = 0.0f;
  float usageTime = 1.0f;
  hw::AudioClipRef closedSound, openDoorSound, closeDoorSound, useKeySound;
  bool isCodeLock = false;
  std::vector<int> code;                 // the authored length fixes the code's length
  hw::Text* codeText = nullptr;

  ~DoorController() override;

  // Toggles the door; enemy is true when the neighbour works it.
  virtual void OpenCloseDoor(bool enemy);
  // The item in hand used on the door: turns the key.
  void UsedProcess() override;
  void UsedProcessStart(bool resetProgress, float speedCoef);
  void UsedProcessStop();

  // The player's presses while the door is the target: a click toggles it (not the click
  // that ends a peek); a hold peeks, where there is a key hole; letting go of the use
  // button stops the key.
  bool InteractClick(bool afterHold) override;
  bool OffersHold() const override { return keyHoleCameraPlace != nullptr; }
  void UseGrabUp() override { UsedProcessStop(); }
  void NeedKeyPopUp();
  static std::vector<int> CodeGenerator(int length);
  static std::vector<int> CodeGenerator(int length, hw::Random& stream);

  // A key use is running.
  bool UsedInProcess() const { return usedInProcess; }
  hw::NavMeshObstacle* Obstacle() const { return obstacle; }
  // The code's digits as the store keeps them: "4071".
  static std::string CodeString(const std::vector<int>& digits);

  void OnCreate() override;
  void OnStart() override;

 protected:
  hw::Task OpenDoor(bool enemy);
  hw::Task CloseDoor(bool enemy);
  hw::Task UseKeyCor(float speedCoef);

  bool usedInProcess = false;
  hw::TaskHandle openCor, closeCor, usedCor;
  hw::NavMeshObstacle* obstacle = nullptr;

  // Shared with the derived doors.
  void FindParts();
  // The code (stored or drawn), the lock (stored on a new game, read on a continued one) and
  // the code's display: the set-up's steps after the parts are found. A door with a random
  // stream of its own draws a new code from it instead of the run's shared one.
  void CodeAndLockSetUp(hw::Random* stream = nullptr);
  void SetObstacle(bool on);
  // The obstacle's state for a door standing still.
  void ApplyObstacleRule();
  void SetKeyHoleProgress(float fill);
  float LeafYaw() const;
  void SetLeafYaw(float yaw);
  // The neighbour is not within 4 m of the leaf (or there is none): a player noise counts.
  bool EnemyFar() const;
};
