/*
 * Fells a tree while a tool is held on it and remembers the fall. UsedProcess checks the item in
 * hand and starts UsedProcessCor, which adds progress frame by frame. StopUsedProcess is the
 * common end for a release, the raycaster's reset event and full progress, and it fells the tree
 * once progress has reached 1. Progress is kept between holds, so cutting resumes where it
 * stopped.
 */
#include "game/devices/CutDownTreeController.h"

#include "engine/animation/ClipAnimation.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/storage/Settings.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"
#include "game/atmosphere/AudioController.h"
#include "game/devices/DeviceHints.h"
#include "game/devices/HoldProgress.h"
#include "game/enemy/NoiseMeterController.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/M_Inventory.h"
#include "game/player/PlayerRaycaster.h"

struct TreeFields {
  static void Describe(hw::TypeBuilder<CutDownTreeController>& t) {
    using C = CutDownTreeController;
    t.Field("cutDownProgress", &C::cutDownProgress)
        .Field("speed", &C::speed)
        .Field("firstSound", &C::firstSound)
        .Field("secondSound", &C::secondSound)
        .Field("fallSound", &C::fallSound)
        .Field("nameOfFirstSuitableObj", &C::nameOfFirstSuitableObj)
        .Field("nameOfSecondSuitableObj", &C::nameOfSecondSuitableObj)
        .Field("_animation", &C::_animation)
        .Field("objID", &C::objID)
        .Expose("cutting", &C::cutting_)
        .Method("UsedProcess", &C::UsedProcess)
        .Method("UsedProcessFromInteract", &C::UsedProcessFromInteract)
        .Method("UseGrabUp", &C::UseGrabUp);
  }
};

HW_COMPONENT(CutDownTreeController) { TreeFields::Describe(t); }

void CutDownTreeController::OnCreate() {
  if (!_animation) _animation = GetComponent<hw::ClipAnimation>();
  // The key is authored once; without it the fall would be forgotten, so the tree's name keeps
  // it instead.
  if (objID.empty()) {
    hw::LogWarning("CutDownTreeController on '" + gameObject->name + "' has no objID; its name is used");
    objID = "CutDownTree:" + gameObject->name;
  }
  SubscribeWhileEnabled(PlayerRaycaster::resetToDefault, &CutDownTreeController::StopUsedProcess);
}

// The presence of the key is the mark of a felled tree; its value is only the pitch.
bool CutDownTreeController::Felled() const { return hw::Settings::HasKey(objID); }

void CutDownTreeController::OnStart() {
  if (!Felled()) return;
  glm::vec3 e = transform->LocalEulerAngles();
  // Only the pitch is replaced, so the tree keeps its authored heading and roll.
  e.x = hw::Settings::GetFloat(objID, kFallenPitch);
  transform->SetLocalEulerAngles(e);
}

void CutDownTreeController::UsedProcess() {
  InventoryItem* item = M_Inventory::currentInvItem;
  // Refusing while cutting_ is set prevents a second task, which would add progress twice per
  // frame.
  if (!item || Felled() || cutting_) return;
  // The test for an empty name keeps a tool slot left unset from matching an item with no name.
  if (!nameOfFirstSuitableObj.empty() && item->name == nameOfFirstSuitableObj) {
    cutting_ = true;
    usedProcessCor = StartTask(UsedProcessCor(speed, firstSound), "UsedProcessCor");
  } else if (!nameOfSecondSuitableObj.empty() && item->name == nameOfSecondSuitableObj) {
    cutting_ = true;
    // With speed at 0.1 the first tool needs about 10 seconds from zero, this one about 5.
    usedProcessCor = StartTask(UsedProcessCor(2.0f * speed, secondSound), "UsedProcessCor");
  } else {
    device_hints::WrongKey();
  }
}

void CutDownTreeController::UsedProcessFromInteract() { device_hints::SuitableItem(); }

hw::Task CutDownTreeController::UsedProcessCor(float rate, hw::AudioClipRef sound) {
  for (;;) {
    // Checked before adding, so the full bar is shown for a frame before the tree falls.
    if (cutDownProgress >= 1.0f) {
      StopUsedProcess();
      co_return;
    }
    cutDownProgress += rate * hw::Time::deltaTime;
    hold_progress::Show(cutDownProgress);
    if (sound && AudioController::Instance) AudioController::Instance->Play2DSoundLoopStart(sound);
    if (NoiseMeterController::Instance) NoiseMeterController::Instance->NoiseLevel(kNoiseLevel);
    co_await hw::NextFrame();
  }
}

void CutDownTreeController::StopUsedProcess() {
  // The reset event can come when nobody is cutting; without this test it would stop a 2D sound
  // and clear a progress display that may belong to another device.
  if (!cutting_) return;
  cutting_ = false;
  StopTask(usedProcessCor);
  if (AudioController::Instance) AudioController::Instance->Stop2DSound();
  hold_progress::Clear();
  // Letting go at 0.4 ends here, after the sound and display are cleared but with the progress
  // kept.
  if (cutDownProgress < 1.0f || Felled()) return;
  if (_animation) _animation->Play("Fall");
  if (AudioController::Instance) AudioController::Instance->Play3DSoundOneShoot(fallSound, transform->Position());
  if (NoiseMeterController::Instance) NoiseMeterController::Instance->NoiseLevel(1.0f);
  // From here on Felled returns true, so UsedProcess refuses more work and OnStart lays the tree
  // down next time.
  hw::Settings::SetFloat(objID, kFallenPitch);
}
