#include "game/menus/MenuBackdropPivot.h"

#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/tasks/Time.h"

HW_COMPONENT(MenuBackdropPivot) { t.Field("rotSpeed", &MenuBackdropPivot::rotSpeed); }

// Scaling by the frame's time keeps the turn rate the same at any frame rate.
void MenuBackdropPivot::OnUpdate() { transform->Rotate({0.0f, rotSpeed * hw::Time::deltaTime, 0.0f}); }
