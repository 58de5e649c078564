#pragma once
// A drawer that slides out and back in on the interact button. It is a usable object for the
// targeting, but nothing happens when an item is used on it.
#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/tasks/Task.h"
#include "game/player/I_UsedObject.h"

#include <glm/glm.hpp>

class DrawerController : public hw::Component, public I_UsedObject {
 public:
  bool locked = false;
  float usedProgress = 0.0f;  // kept for the scene's sake; nothing reads it

  // Starts a slide out or in; nothing while one runs. A closed locked drawer says "Locked".
  void OpenClose();
  // Inverts the lock of a closed, still drawer.
  void LockUnlock();
  void UsedProcess() override {}
  // The interact button's click while it is the target works it.
  bool InteractClick(bool) override {
    OpenClose();
    return true;
  }

  ~DrawerController() override;

  bool Opened() const { return opened; }
  bool InProcess() const { return inProcess; }

  // Authored: the open local position and the slide's speed in units per second.
  glm::vec3 targetPosition{0.0f};
  float speed = 1.0f;

  void OnStart() override;

 private:
  hw::Task SlideCor(glm::vec3 to, bool opening);

  hw::Transform* drawerTransform = nullptr;
  glm::vec3 startPosition{0.0f};   // closed local position
  bool inProcess = false;
  bool opened = false;  // authored true for a drawer that starts open
  hw::AudioClipRef openClip, closeClip;
  hw::TaskHandle slideCor_;

  friend struct DrawerFields;
};
