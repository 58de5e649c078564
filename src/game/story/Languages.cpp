/*
 * Registers each language's name with its enum number.
 */
#include "game/story/Languages.h"

#include "engine/scene/Registry.h"

HW_ENUM_NAMES(Languages, {{"en", 0}, {"ru", 1}, {"es", 2}});
