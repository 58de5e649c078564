#include "game/car/Child_AI_Controller.h"

#include "engine/scene/Registry.h"

HW_COMPONENT(Child_AI_Controller) { t.Field("canMove", &Child_AI_Controller::canMove); }
