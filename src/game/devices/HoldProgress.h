#pragma once
// The HUD's charge ring as the hold-to-work devices drive it (valve, lattice, tree): the fill
// and the colour of the HUD's gradient at that fill while the work runs, empty and white when
// it stops. A HUD without a ring image shows nothing; the work goes on all the same.
#include <algorithm>

#include "engine/ui/Image.h"
#include "game/player/M_UIElementsController.h"

namespace hold_progress {

inline void Show(float fraction) {
  M_UIElementsController* hud = M_UIElementsController::Instance;
  if (!hud || !hud->circle) return;
  float f = std::clamp(fraction, 0.0f, 1.0f);
  hud->circle->SetFillAmount(f);
  hud->circle->color = hud->circleColor.Evaluate(f);
}

inline void Clear() {
  M_UIElementsController* hud = M_UIElementsController::Instance;
  if (!hud || !hud->circle) return;
  hud->circle->SetFillAmount(0.0f);
  hud->circle->color = glm::vec4(1.0f);
}

}  // namespace hold_progress
