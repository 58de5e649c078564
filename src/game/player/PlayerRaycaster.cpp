#include "game/player/PlayerRaycaster.h"

#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/player/HidePlace.h"
#include "game/player/LadderHelper.h"
#include "game/player/M_FPSController.h"
#include "game/player/M_UIElementsController.h"

HW_COMPONENT(PlayerRaycaster) {
  t.Field("camRayLength", &PlayerRaycaster::camRayLength).Field("camRayLayerMask", &PlayerRaycaster::camRayLayerMask);
  hw::RegisterStatic("PlayerRaycaster.objOnTarget", &PlayerRaycaster::objOnTarget);
  hw::RegisterStatic("PlayerRaycaster.hidePlace", &PlayerRaycaster::hidePlace);
  hw::RegisterStatic("PlayerRaycaster.ladderHelper", &PlayerRaycaster::ladderHelper);
}

namespace {
void SetCenter(M_UIElementsController* hud, bool shown, glm::vec3 rgb) {
  if (!hud || !hud->center) return;
  hud->center->gameObject->SetActive(shown);
  hud->center->color = glm::vec4(rgb, hud->center->color.a);
}
void ShowKeyHole(M_UIElementsController* hud, bool shown) {
  if (hud && hud->keyHole) hud->keyHole->SetActive(shown);
}
}  // namespace

void PlayerRaycaster::OnCreate() {
  hw::ClaimInstance(Instance, this, [] {
    objOnTarget = nullptr;
    hidePlace = nullptr;
    ladderHelper = nullptr;
  });
}

void PlayerRaycaster::ResetToDefault() {
  objOnTarget = nullptr;
  hidePlace = nullptr;
  ladderHelper = nullptr;
  M_UIElementsController* hud = M_UIElementsController::Instance;
  M_FPSController* player = M_FPSController::Instance;
  if (hud && !(player && player->Climbing())) hud->ButtonInteractableDisable(hud->interactButton);
  ShowKeyHole(hud, false);
  SetCenter(hud, true, {1, 1, 1});
  resetToDefault.Raise();
}

void PlayerRaycaster::OnUpdate() {
  M_FPSController* player = M_FPSController::Instance;
  if (!player || !player->m_Camera) return;
  M_UIElementsController* hud = M_UIElementsController::Instance;
  hw::Transform* cam = player->m_Camera->transform;
  hw::RaycastHit hit;
  auto acquire = [&](hw::GameObject* g) {
    objOnTarget = g;
    if (g != prevObjonTarget) ResetToDefault();
    prevObjonTarget = objOnTarget = g;
  };
  if (hw::Physics::Raycast(cam->Position(), cam->Forward(), hit, camRayLength, camRayLayerMask)) {
    hw::GameObject* g = hit.gameObject;
    if (g->CompareTag("HidePlace")) {
      acquire(g);
      if (!player->hiden) {
        if (hud) hud->ButtonInteractableEnable(hud->interactButton);
        if (!hidePlace) hidePlace = HidePlace::ForObject(g);
        ShowKeyHole(hud, true);
        SetCenter(hud, false, {1, 1, 1});
      }
      return;
    }
    if (g->CompareTag("Ladder")) {
      acquire(g);
      if (!ladderHelper) ladderHelper = LadderHelper::ForObject(g);
      if (hud && !player->Climbing()) hud->ButtonInteractableEnable(hud->interactButton);
      SetCenter(hud, true, {0, 1, 0});
      return;
    }
    // Anything else is not a target of this player yet.
    acquire(nullptr);
  } else {
    objOnTarget = nullptr;
    if (prevObjonTarget) ResetToDefault();
    prevObjonTarget = nullptr;
  }
  // Leaving a hiding place is offered only while the ray hits nothing.
  if (player->hiden && !hit.gameObject && hud) {
    hud->ButtonInteractableEnable(hud->interactButton);
    ShowKeyHole(hud, true);
    SetCenter(hud, false, {1, 1, 1});
  }
}
