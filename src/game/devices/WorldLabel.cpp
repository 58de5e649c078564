/*
 * Each frame this decides whether a label may be seen and pins it over its anchor on screen.
 * OnStart finds the text and rect on the same object and begins hidden. OnLateUpdate tests
 * distance, screen placement and a physics ray in that order, and switches the text component only
 * when the answer differs from the last frame.
 */
#include "game/devices/WorldLabel.h"

#include <glm/glm.hpp>

#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/player/M_CameraController.h"

HW_COMPONENT(WorldLabel) {
  t.Field("anchor", &WorldLabel::anchor)
      .Field("showDistance", &WorldLabel::showDistance)
      .Field("source", &WorldLabel::source)
      .ExposeGetter("shown", [](const WorldLabel& l) { return l.Shown(); });
}

void WorldLabel::OnStart() {
  text_ = GetComponent<hw::Text>();
  rect_ = GetComponent<hw::RectTransform>();
  if (text_) text_->SetEnabled(false);
}

void WorldLabel::OnLateUpdate() {
  // After the camera has followed the player this frame.
  bool show = false;
  const M_CameraController* cc = M_CameraController::Instance;
  if (anchor && text_ && rect_ && cc && cc->mainCamera && cc->mainCamera->Enabled() && cc->_cameraTransform) {
    const glm::vec3 eye = cc->_cameraTransform->Position();
    const glm::vec3 at = anchor->Position();
    const glm::vec3 to = at - eye;
    const float d = glm::length(to);
    if (d <= showDistance && d > 1e-3f && hw::PlaceAtWorldPoint(*rect_, *cc->mainCamera, at)) {
      // Hidden behind a wall or a shut door; the anchor's own collider does not count.
      hw::RaycastHit hit;
      // The ray ends 0.05 short of the anchor, so from 2.0 away it tests 1.95 and a surface the
      // anchor lies on does not block it. Layer 8 is left out.
      const bool blocked = hw::Physics::Raycast(eye, to / d, hit, d - 0.05f, ~(1u << 8)) &&
                           hit.gameObject != anchor->gameObject;
      show = !blocked;
    }
  }
  if (show && source && text_->text != source->text) text_->SetText(source->text);
  if (show != shown_ && text_) text_->SetEnabled(show);
  shown_ = show;
}
