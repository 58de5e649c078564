/*
 * Lets a press raise the alarm only while the generator runs: the press sets a shared static flag,
 * stores it, ends the quest and tells the player, and OnStart reads the flag back from the store.
 */
#include "game/devices/AlarmButtonController.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/storage/Settings.h"
#include "engine/system/Log.h"
#include "game/devices/GeneratorController.h"
#include "game/player/M_UIElementsController.h"
#include "game/story/StoryLineHelper.h"
#include "game/text/PopUpMassages.h"

HW_COMPONENT(AlarmButtonController) {
  t.Field("generatorController", &AlarmButtonController::generatorController)
      .Method("UsedProcessFromInteract", &AlarmButtonController::UsedProcessFromInteract);
}

namespace {
constexpr char kAlarmKey[] = "AlarmEnabled";
}

void AlarmButtonController::OnStart() {
  if (!generatorController)
    if (hw::GameObject* g = hw::GameObject::Find("PRP_Generator_only")) generatorController = g->GetComponent<GeneratorController>();
  // The flag is static and not tied to this object, so the stored value replaces whatever it held;
  // anything but 1 means not raised.
  alarmEnabled = hw::Settings::GetInt(kAlarmKey, 0) == 1;
}

void AlarmButtonController::UsedProcessFromInteract() {
  if (generatorController) {
    M_UIElementsController* hud = M_UIElementsController::Instance;
    // With the generator stopped, a press asks for it to be started but leaves a raised alarm
    // raised. Without a generator, it only logs.
    if (generatorController->worked) {
      alarmEnabled = true;
      hw::Settings::SetInt(kAlarmKey, 1);
      if (StoryLineHelper* story = StoryLineHelper::Instance) story->FinishQuest("CallForHelp");
      if (hud) hud->ShowPopUp(PopUpMassages::Find("HelpInTime"), 3.5f);
    } else if (hud) {
      hud->HidePopUpFast();
      hud->ShowPopUp(PopUpMassages::Find("StartGeneratorNeeded"), 3.0f);
    }
  }
  hw::Log(alarmEnabled ? "Alarm Enabled True" : "Alarm Enabled False");
}
