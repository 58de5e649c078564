#pragma once
// A marker the town's see-through objects carry; it does nothing by itself.
#include "engine/scene/Component.h"

class iOSTransparency : public hw::Component {};
