#pragma once
// The elevator between the basement and the shed. Only what the power button needs so far:
// the script is disabled until the power comes on (the elevator does nothing unpowered).
#include "engine/scene/Component.h"

class LiftController : public hw::Component {};
