/*
 * Reads the player's stamina each frame and turns it into the bar's fill and tint; without a
 * player or an image the bar stays as it was.
 */
#include "game/player/StaminaIndicator.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Image.h"
#include "game/player/M_FPSController.h"

HW_COMPONENT(StaminaIndicator) { t.Expose("staminaValue", &StaminaIndicator::staminaValue); }

void StaminaIndicator::OnCreate() { staminaIndicator = GetComponent<hw::Image>(); }
void StaminaIndicator::OnStart() { Show(); }
void StaminaIndicator::OnUpdate() { Show(); }

void StaminaIndicator::Show() {
  M_FPSController* player = M_FPSController::Instance;
  if (!player || !staminaIndicator) return;
  const float fill = player->GetStamina() / 100.0f;
  staminaValue = fill;
  staminaIndicator->SetFillAmount(fill);
  glm::vec4& c = staminaIndicator->color;
  // Stamina 25 gives (1, 0.5, 0), 75 gives (0.5, 1, 0); both formulas meet at (1, 1, 0).
  if (fill < 0.5f) {
    c = {1.0f, 2.0f * fill, 0.0f, c.a};
  } else {
    c = {2.0f - 2.0f * fill, 1.0f, 0.0f, c.a};
  }
}
