#include "game/menus/HelpPanel.h"

#include "engine/scene/Registry.h"

HW_COMPONENT(HelpPanel) {}
HW_COMPONENT(HelpSlot) {}

void HelpPanel::Init() {}
void HelpSlot::Init() {}
