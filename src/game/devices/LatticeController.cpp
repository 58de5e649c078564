/*
 * Runs the sawing as a task stepped once a frame: the use press checks the item in hand and starts
 * it, the button's release or the raycaster's reset stops it. Progress stays in the component
 * between holds, so the work can be done in parts. Reaching the maximum goes through the same stop
 * path, which then starts the fall. The end of the fall sets the sawn flag and the settings key
 * that OnStart reads.
 */
#include "game/devices/LatticeController.h"

#include "engine/animation/ClipAnimation.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/storage/Settings.h"
#include "engine/tasks/Time.h"
#include "game/atmosphere/AudioController.h"
#include "game/devices/DeviceHints.h"
#include "game/devices/HoldProgress.h"
#include "game/enemy/NoiseMeterController.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/M_Inventory.h"
#include "game/player/PlayerRaycaster.h"

struct LatticeFields {
  static void Describe(hw::TypeBuilder<LatticeController>& t) {
    using L = LatticeController;
    t.Field("_transform", &L::_transform)
        .Field("progress", &L::progress)
        .Field("speed", &L::speed)
        .Field("maxProgress", &L::maxProgress)
        .Field("workSound", &L::workSound)
        .Field("ringingSound", &L::ringingSound)
        .Field("_anim", &L::_anim)
        .Expose("sawing", &L::sawing)
        .Expose("sawed", &L::sawed)
        .Method("UsedProcess", &L::UsedProcess)
        .Method("UsedProcessFromInteract", &L::UsedProcessFromInteract)
        .Method("UseGrabUp", &L::UseGrabUp);
  }
};

HW_COMPONENT(LatticeController) { LatticeFields::Describe(t); }

void LatticeController::OnCreate() {
  if (!_transform) _transform = transform;
  if (!_anim) _anim = GetComponent<hw::ClipAnimation>();
  SubscribeWhileEnabled(PlayerRaycaster::resetToDefault, &LatticeController::StopUsedProcess);
}

// The key is built from the object's name alone, so two lattices with the same name would share
// one saved state.
std::string LatticeController::SavedKey() const { return gameObject->name + "_sawed"; }

void LatticeController::OnStart() {
  if (hw::Settings::GetInt(SavedKey(), 0) == 1) {
    sawed = true;
    gameObject->SetActive(false);
  }
}

void LatticeController::UsedProcess() {
  InventoryItem* item = M_Inventory::currentInvItem;
  if (!item) return;
  if (item->name != invObjName) {
    device_hints::WrongKey();
    return;
  }
  // falling_ covers the time between full progress and the end of the fall, when sawing is already
  // false and sawed not yet true.
  if (sawing || sawed || falling_) return;
  sawing = true;
  usedProcessCor = StartTask(UsedProcessCor(), "UsedProcessCor");
}

void LatticeController::UsedProcessFromInteract() { device_hints::SuitableItem(); }

hw::Task LatticeController::UsedProcessCor() {
  for (;;) {
    // Tested before the step, so full progress is noticed a frame after it is reached. With speed
    // 1 and a maximum of 100 that takes about 100 seconds of holding.
    if (progress >= maxProgress) {
      StopUsedProcess();
      co_return;
    }
    progress += speed * hw::Time::deltaTime;
    hold_progress::Show(maxProgress > 0.0f ? progress / maxProgress : 1.0f);
    if (AudioController::Instance) AudioController::Instance->Play2DSoundLoopStart(workSound);
    if (NoiseMeterController::Instance) NoiseMeterController::Instance->NoiseLevel(kNoiseLevel);
    co_await hw::NextFrame();
  }
}

void LatticeController::StopUsedProcess() {
  // The reset event can come while nobody saws here; without this return it would cut the shared
  // 2D sound and clear the ring for another device.
  if (!sawing) return;
  sawing = false;
  StopTask(usedProcessCor);
  if (AudioController::Instance) AudioController::Instance->Stop2DSound();
  hold_progress::Clear();
  // Checked here and not in the task, so a release in the very frame progress fills up still
  // brings the lattice down.
  if (progress >= maxProgress && !sawed && !falling_) StartTask(FallCor(), "FallCor");
}

hw::Task LatticeController::FallCor() {
  falling_ = true;
  // Without an animation, or when it does not start, the ringing sound and the save follow at
  // once.
  if (_anim && _anim->Play()) co_await hw::While([this] { return _anim->IsPlaying(); });
  if (AudioController::Instance) AudioController::Instance->Play2DSoundOneShoot(ringingSound);
  sawed = true;
  hw::Settings::SetInt(SavedKey(), 1);
}
