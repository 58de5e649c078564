/*
 * Adds one second of play time per tick; the name given to InvokeRepeating must match the
 * registered one.
 */
#include "game/story/TimeController.h"

#include "engine/scene/Registry.h"
#include "game/story/GlobalSettings.h"

HW_COMPONENT(TimeController) {
  t.Method("TimeInGameCounter", &TimeController::TimeInGameCounter);
}

void TimeController::TimeInGameCounter() { GlobalSettings::SetGameTime(1); }

void TimeController::OnStart() { InvokeRepeating("TimeInGameCounter", 0.0f, 1.0f); }
