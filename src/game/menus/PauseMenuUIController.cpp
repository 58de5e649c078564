#include "game/menus/PauseMenuUIController.h"

#include "engine/scene/Registry.h"
#include "engine/tasks/Time.h"

HW_COMPONENT(PauseMenuUIController) {
  t.Method("OnPauseBtnClick", &PauseMenuUIController::OnPauseBtnClick);
}

void PauseMenuUIController::InitElements() {}

// The world stops while the menu is up.
void PauseMenuUIController::OnPauseBtnClick() { hw::Time::timeScale = 0.0f; }
