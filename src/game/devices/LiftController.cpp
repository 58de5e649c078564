#include "game/devices/LiftController.h"

#include "engine/scene/Registry.h"

HW_COMPONENT(LiftController) {}
