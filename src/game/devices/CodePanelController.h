#pragma once
// The shelter's code lock: the hidden storage panel ("HidenStorage") that slides open along
// the wall once the alarm has been raised and the right code entered. Until the alarm, a tap
// only asks the player to call for help. While it moves the neighbour learns where the player
// is, and the panel is as loud as the game gets.
#include <glm/glm.hpp>

#include "engine/audio/AudioClip.h"
#include "game/devices/DoorController.h"

class CodePanelController : public DoorController {
 public:
  glm::vec3 targetPosition{0.0f};  // open, local
  glm::vec3 startPosition{0.0f};   // closed, local
  float speed = 1.0f;              // metres per second
  hw::GameObject* animObj = nullptr;  // shown while the panel moves
  hw::AudioClipRef openAlarm;         // kept for the scene's data; nothing plays it

  void OpenCloseDoor(bool enemy) override;
  // Slides the panel open or shut, unless it is locked (or already moving).
  void OpenClose();

  void OnCreate() override;
  void OnStart() override;

 private:
  hw::Task Slide(glm::vec3 to, bool opening);
  void OnCodeEntered();
};
