#include "game/story/FinalScreenHelper.h"

#include "engine/scene/Registry.h"

HW_COMPONENT(FinalScreenHelper) {}

void FinalScreenHelper::Init() {}
