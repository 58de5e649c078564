/*
 * Slides a drawer in a straight line between its closed and open local positions. OpenClose picks
 * the direction and starts SlideCor, which moves the drawer frame by frame. inProcess blocks
 * further clicks until it arrives, and opened changes only then.
 */
#include "game/devices/DrawerController.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/tasks/Time.h"
#include "game/atmosphere/AudioController.h"
#include "game/player/M_UIElementsController.h"
#include "game/player/PlayerRaycaster.h"
#include "game/text/PopUpMassages.h"

// A friend of DrawerController, which lets the registration reach its private fields.
struct DrawerFields {
  static void Describe(hw::TypeBuilder<DrawerController>& t) {
    using D = DrawerController;
    t.Field("startPosition", &D::startPosition)
        .Field("targetPosition", &D::targetPosition)
        .Field("opened", &D::opened)
        .Field("speed", &D::speed)
        .Field("openClip", &D::openClip)
        .Field("closeClip", &D::closeClip)
        .Field("locked", &D::locked)
        .Field("usedProgress", &D::usedProgress)
        .Expose("inProcess", &D::inProcess);
  }
};

HW_COMPONENT(DrawerController) { DrawerFields::Describe(t); }

DrawerController::~DrawerController() { PlayerRaycaster::Forget(this); }

void DrawerController::OnStart() {
  drawerTransform = transform;
  // An open drawer's closed place is authored; a closed one is where it stands.
  if (!opened) startPosition = drawerTransform->LocalPosition();
}

void DrawerController::OpenClose() {
  if (inProcess || !drawerTransform) return;
  // Tested before the lock, so an open drawer can always be closed.
  if (opened) {
    slideCor_ = StartTask(SlideCor(startPosition, false), "SlideCor");
    return;
  }
  if (locked) {
    if (M_UIElementsController::Instance)
      M_UIElementsController::Instance->ShowPopUp(PopUpMassages::Find("Locked"), 3.0f);
    return;
  }
  slideCor_ = StartTask(SlideCor(targetPosition, true), "SlideCor");
}

void DrawerController::LockUnlock() {
  // An open or moving drawer ignores the call, so the lock cannot change halfway through a slide.
  if (!opened && !inProcess) locked = !locked;
}

hw::Task DrawerController::SlideCor(glm::vec3 to, bool opening) {
  inProcess = true;
  const hw::AudioClipRef& clip = opening ? openClip : closeClip;
  // A drawer with a source of its own plays there; otherwise the game's sound service plays
  // it at the drawer, as every other device does.
  if (clip) {
    if (auto* source = GetComponent<hw::AudioSource>())
      source->PlayOneShot(clip);
    else if (AudioController::Instance)
      AudioController::Instance->Play3DSoundOneShoot(clip, drawerTransform->Position());
  }
  for (;;) {
    glm::vec3 p = drawerTransform->LocalPosition();
    glm::vec3 d = to - p;
    float left = glm::length(d);
    float step = speed * hw::Time::deltaTime;
    // Arriving within this frame's step snaps to the exact end. The tiny limit also covers a zero
    // step with no distance left, where the division below would fail.
    if (left <= step || left <= 1e-6f) {
      drawerTransform->SetLocalPosition(to);
      break;
    }
    // With 0.5 left and a step of 0.1 the drawer moves a fifth of the remaining way, which is 0.1
    // units.
    drawerTransform->SetLocalPosition(p + d * (step / left));
    co_await hw::NextFrame();
  }
  inProcess = false;
  opened = opening;
}
