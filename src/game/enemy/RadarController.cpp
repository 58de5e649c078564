/*
 * Steers a HUD arrow and colours it by distance. OnStart looks up the images, builds the path
 * helper and keeps the arrow's first colour. OnUpdate then stores a bearing and a distance in
 * public fields and passes them through two static functions that touch no state. The arrow turns
 * even when the player is absent; the colour needs both the player and the path helper.
 */
#include "game/enemy/RadarController.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/enemy/CalcNavMeshPathLength.h"
#include "game/player/M_FPSController.h"

HW_COMPONENT(RadarController) {
  t.Field("target", &RadarController::target)
      .Field("radarHolder", &RadarController::radarHolder)
      .Expose("angleBetween", &RadarController::angleBetween)
      .Expose("distanceToTarget", &RadarController::distanceToTarget);
}

RadarController::RadarController() = default;
RadarController::~RadarController() = default;

glm::vec4 RadarController::ColorByDistance(float d, const glm::vec4& current, const glm::vec4& startColor) {
  if (d > 30.0f) return startColor;
  glm::vec4 c = current;
  // Blue and alpha stay as they are. At 22.5 red is 0.5 and green 1; at 7.5 red is 1 and green
  // 0.5. Both branches give yellow at 15, so the colour does not jump.
  if (d >= 15.0f) {
    c.r = (30.0f - d) / 15.0f;
    c.g = 1.0f;
  } else {
    c.r = 1.0f;
    c.g = std::max(0.0f, d) / 15.0f;
  }
  return c;
}

float RadarController::SignedBearing(const glm::vec3& forward, const glm::vec3& up, const glm::vec3& v) {
  const float lf = glm::length(forward), lv = glm::length(v);
  if (lf < 1e-6f || lv < 1e-6f) return 0.0f;
  // Rounding can push the dot product just past 1, where acos gives NaN; hence the clamp.
  const float angle = glm::degrees(std::acos(std::clamp(glm::dot(forward / lf, v / lv), -1.0f, 1.0f)));
  // With forward +Z and up +Y, a target on +X gives +90 and one on -X gives -90.
  return glm::dot(up, glm::cross(forward, v)) < 0.0f ? -angle : angle;
}

void RadarController::OnStart() {
  if (hw::Transform* d = transform->Find("Direction")) direction = d->gameObject->GetComponent<hw::Image>();
  if (hw::Transform* s = transform->Find("Screen")) radarScreen = s->gameObject->GetComponent<hw::Image>();
  pathLength = std::make_unique<CalcNavMeshPathLength>(AI_Enemy_Controller::Instance ? AI_Enemy_Controller::Instance->agent : nullptr);
  // Kept apart because OnUpdate overwrites the image's colour.
  if (direction) dirStartColor = direction->color;
}

void RadarController::OnUpdate() {
  if (target && radarHolder) {
    angleBetween = SignedBearing(radarHolder->Forward(), radarHolder->Up(), target->Position() - radarHolder->Position());
    if (direction) direction->transform->SetLocalEulerAngles({0.0f, 0.0f, -angleBetween});
  }
  M_FPSController* p = M_FPSController::Instance;
  if (!pathLength || !p || !p->playerTransform) return;
  // The walk is never shorter than the straight line: beyond the 30 m where the colour starts
  // to change, the straight line decides the same colour without a path query every frame.
  const glm::vec3 to = p->playerTransform->Position();
  const AI_Enemy_Controller* enemy = AI_Enemy_Controller::Instance;
  const float straight = enemy ? glm::distance(enemy->transform->Position(), to) : 0.0f;
  distanceToTarget = straight > 30.0f ? straight : pathLength->CalcPathLength(to);
  if (direction) direction->color = ColorByDistance(distanceToTarget, direction->color, dirStartColor);
}
