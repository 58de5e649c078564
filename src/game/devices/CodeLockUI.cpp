#include "game/devices/CodeLockUI.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"

HW_COMPONENT(CodeLockUI) { t.Method("Enable", &CodeLockUI::Enable).Method("Disable", &CodeLockUI::Disable); }

void CodeLockUI::OnCreate() { hw::ClaimInstance(Instance, this); }

void CodeLockUI::Enable() { gameObject->SetActive(true); }

void CodeLockUI::Disable() { gameObject->SetActive(false); }
