/*
 * Registers the marker component with the engine, exposing no fields.
 */
#include "game/devices/iOSTransparency.h"

#include "engine/scene/Registry.h"

HW_COMPONENT(iOSTransparency) {}
