#include "game/player/PlayerRaycaster.h"

#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/devices/DoorController.h"
#include "game/devices/DrawerController.h"
#include "game/inventory/EditorInventoryItem.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/M_Inventory.h"
#include "game/inventory/Weapon.h"
#include "game/player/HidePlace.h"
#include "game/player/I_UsedObject.h"
#include "game/player/LadderHelper.h"
#include "game/player/M_CameraController.h"
#include "game/player/M_FPSController.h"
#include "game/player/M_UIElementsController.h"
#include "game/text/PopUp.h"
#include "game/text/PopUpMassages.h"

HW_COMPONENT(PlayerRaycaster) {
  t.Field("camRayLength", &PlayerRaycaster::camRayLength)
      .Field("toTargetRayLength", &PlayerRaycaster::toTargetRayLength)
      .Field("camRayLayerMask", &PlayerRaycaster::camRayLayerMask)
      .Field("weaponRayLayerMask", &PlayerRaycaster::weaponRayLayerMask)
      // The slots that are not scene scripts, by their objects; and how often the reset event
      // went out, for scripted play.
      .ExposeGetter("usedObject",
                    [](const PlayerRaycaster&) -> hw::GameObject* {
                      auto* c = dynamic_cast<hw::Component*>(PlayerRaycaster::usedObject);
                      return c ? c->gameObject : nullptr;
                    })
      .ExposeGetter("inventoryItem",
                    [](const PlayerRaycaster&) -> hw::GameObject* {
                      InventoryItem* item = PlayerRaycaster::inventoryItem;
                      return item && item->itemTransform ? item->itemTransform->gameObject
                                                                            : nullptr;
                    })
      .ExposeGetter("resetToDefaultRaised", [](const PlayerRaycaster& r) { return r.ResetToDefaultRaised(); });
  hw::RegisterStatic("PlayerRaycaster.objOnTarget", &PlayerRaycaster::objOnTarget);
  hw::RegisterStatic("PlayerRaycaster.hidePlace", &PlayerRaycaster::hidePlace);
  hw::RegisterStatic("PlayerRaycaster.ladderHelper", &PlayerRaycaster::ladderHelper);
  hw::RegisterStatic("PlayerRaycaster.directionToTarget", &PlayerRaycaster::directionToTarget);
  hw::RegisterStatic("PlayerRaycaster.doorController", &PlayerRaycaster::doorController);
  hw::RegisterStatic("PlayerRaycaster.drawerController", &PlayerRaycaster::drawerController);
  hw::RegisterEvent("PlayerRaycaster.resetToDefault", &PlayerRaycaster::resetToDefault);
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
constexpr glm::vec3 kWhite{1, 1, 1};
constexpr glm::vec3 kGreen{0, 1, 0};
}  // namespace

void PlayerRaycaster::OnCreate() {
  hw::ClaimInstance(Instance, this, [] {
    objOnTarget = nullptr;
    doorController = nullptr;
    hidePlace = nullptr;
    drawerController = nullptr;
    inventoryItem = nullptr;
    ladderHelper = nullptr;
    usedObject = nullptr;
    directionToTarget = glm::vec3(0.0f);
  });
}

std::string PlayerRaycaster::BatteryStatusText(std::string_view chargedText, float chargeLevel) {
  // Truncated toward zero: 0.459 reads 45, never a rounded-up 46.
  int percent = static_cast<int>(chargeLevel * 100.0f);
  std::string s(chargedText);
  s += ' ';
  s += std::to_string(percent);
  s += '%';
  return s;
}

PlayerRaycaster::GrabUseLook PlayerRaycaster::GrabUseLookFor(const std::optional<HeldItem>& inHand) {
  GrabUseLook look;
  if (!inHand) return look;
  if (!inHand->usable) {
    look.picture = UseGrabSpriteSelection::Grab;
    return look;
  }
  look.interactable = true;
  look.picture = UseGrabSpriteSelection::Use;
  if (inHand->type == InventoryObjType::Weapon)
    look.picture = inHand->charged ? UseGrabSpriteSelection::Shoot : UseGrabSpriteSelection::Reload;
  else if (inHand->type == InventoryObjType::Flashlight)
    look.picture = inHand->charged ? UseGrabSpriteSelection::Use : UseGrabSpriteSelection::Reload;
  return look;
}

std::optional<PlayerRaycaster::HeldItem> PlayerRaycaster::ItemInHand() {
  const InventoryItem* item = M_Inventory::currentInvItem;
  if (!item) return std::nullopt;
  return HeldItem{item->type, item->usable, item->charged};
}

PopUp* PlayerRaycaster::CachedPopUp::Get() {
  if (table != PopUpMassages::Instance) {
    table = PopUpMassages::Instance;
    record = table ? table->GetHintByName(name) : nullptr;
  }
  return record;
}

void PlayerRaycaster::ShowCached(CachedPopUp& popUp, float seconds) {
  if (M_UIElementsController* hud = M_UIElementsController::Instance) hud->ShowPopUp(popUp.Get(), seconds);
}

void PlayerRaycaster::ShowItemStatus(InventoryObjType type, float chargeLevel, bool charged) {
  if (type != InventoryObjType::Battery && type != InventoryObjType::Tranquilizer) return;
  itemStatusTarget_ = true;
  M_UIElementsController* hud = M_UIElementsController::Instance;
  if (!hud || hud->popUpShowed) return;
  if (type == InventoryObjType::Battery) {
    if (chargeLevel <= 0.0f) {
      ShowCached(dischargedPopUp_, 5.0f);
      return;
    }
    PopUp* chargedText = chargedPopUp_.Get();
    if (!chargedText) return;
    int percent = static_cast<int>(chargeLevel * 100.0f);
    // Rebuilt only when the percent or the language's word changed.
    const std::string& word = chargedText->displayedText;
    if (percent != batteryPercent_ || batteryStatus_.displayedText.compare(0, word.size(), word) != 0) {
      batteryStatus_.displayedText = BatteryStatusText(chargedText->displayedText, chargeLevel);
      batteryPercent_ = percent;
    }
    batteryStatus_.interval = 0;
    batteryStatus_.showLimit = 1;
    // Counted back to 0 so it shows again after each display; written only when it changed,
    // not once a frame.
    if (batteryStatus_.NumbersOfDisplay() != 0) batteryStatus_.NumbersOfDisplay(0);
    hud->ShowPopUp(&batteryStatus_, 5.0f);
  } else if (type == InventoryObjType::Tranquilizer) {
    ShowCached(charged ? chargedPopUp_ : dischargedPopUp_, 5.0f);
  }
}

void PlayerRaycaster::ResetToDefault() {
  M_UIElementsController* hud = M_UIElementsController::Instance;
  // The status lines of batteries and darts live only while the item is looked at.
  if (itemStatusTarget_ && hud) hud->HidePopUpFast();
  itemStatusTarget_ = false;
  objOnTarget = nullptr;
  doorController = nullptr;
  hidePlace = nullptr;
  drawerController = nullptr;
  inventoryItem = nullptr;
  usedObject = nullptr;
  ladderHelper = nullptr;
  M_FPSController* player = M_FPSController::Instance;
  if (hud) {
    // A climbing player keeps the interact button: it is how they let go of the ladder.
    if (!(player && player->Climbing())) hud->ButtonInteractableDisable(hud->interactButton);
    GrabUseLook look = GrabUseLookFor(ItemInHand());
    if (look.picture) hud->UseGrabButtonChangeSprite(*look.picture);
    if (look.interactable)
      hud->ButtonInteractableEnable(hud->grabUseButton);
    else
      hud->ButtonInteractableDisable(hud->grabUseButton);
  }
  ShowKeyHole(hud, false);
  SetCenter(hud, true, kWhite);
  // A throw being charged keeps devices going while the player glances away.
  if (!M_UIElementsController::throwBtnPressed) {
    ++resetToDefaultRaised_;
    resetToDefault.Raise();
  }
}

void PlayerRaycaster::Acquire(hw::GameObject* g) {
  objOnTarget = g;
  if (g != prevObjonTarget) ResetToDefault();
  prevObjonTarget = objOnTarget = g;
}

void PlayerRaycaster::OnUpdate() {
  M_FPSController* player = M_FPSController::Instance;
  if (!player) return;
  // The rays start at the camera controller's camera; a player without one uses its own.
  const M_CameraController* cc = M_CameraController::Instance;
  hw::Camera* mainCamera = cc && cc->mainCamera ? cc->mainCamera : player->m_Camera;
  hw::Transform* cam = cc && cc->_cameraTransform ? cc->_cameraTransform : mainCamera ? mainCamera->transform : nullptr;
  if (!cam) return;
  M_UIElementsController* hud = M_UIElementsController::Instance;
  const glm::vec3 origin = cam->Position();
  const glm::vec3 forward = cam->Forward();
  auto enable = [hud](hw::Button* M_UIElementsController::*b) {
    if (hud) hud->ButtonInteractableEnable(hud->*b);
  };
  hw::RaycastHit hit;
  if (hw::Physics::Raycast(origin, forward, hit, camRayLength, camRayLayerMask)) {
    hw::GameObject* g = hit.gameObject;
    if (g->CompareTag("InventoryItem")) {
      Acquire(g);
      if (!inventoryItem)
        if (auto* editorItem = g->GetComponent<EditorInventoryItem>()) inventoryItem = &editorItem->inventoryItem;
      if (inventoryItem) ShowItemStatus(inventoryItem->type, inventoryItem->ChargeLevel(), inventoryItem->charged);
      SetCenter(hud, true, kGreen);
      enable(&M_UIElementsController::grabUseButton);
      if (hud) hud->UseGrabButtonChangeSprite(UseGrabSpriteSelection::Grab);
    } else if (g->CompareTag("Door")) {
      Acquire(g);
      // The tagged leaf swings under the object that carries the door's script.
      bool newDoor = false;
      if (!doorController) {
        if (hw::Transform* parent = g->transform->Parent()) doorController = parent->gameObject->GetComponent<DoorController>();
        if (!doorController) doorController = g->GetComponent<DoorController>();
        newDoor = doorController != nullptr;
      }
      if (doorController) usedObject = doorController;
      enable(&M_UIElementsController::interactButton);
      SetCenter(hud, true, kGreen);
      if (hud) {
        if (!mainCamera || mainCamera->Enabled())
          hud->ChangeKeyHoleImage(hud->keyHoleImageSprite, hud->keyHoleProgressBarSprite);
        else  // peeking: the indicator stays but shows nothing over the key hole's view
          hud->ChangeKeyHoleImage(hud->transperentSprite, hud->transperentSprite);
      }
      ShowKeyHole(hud, true);
      SetCenter(hud, false, kGreen);
      // The peek hint once per look at the door: asked for every frame it would write over the
      // door's own answers ("Locked", "WrongKey") for as long as the door is looked at.
      if (newDoor && doorController->keyHoleCameraPlace) ShowCached(keyHolePopUp_, 3.0f);
    } else if (g->CompareTag("HidePlace")) {
      Acquire(g);
      if (!player->hiden) {
        enable(&M_UIElementsController::interactButton);
        if (!hidePlace) hidePlace = HidePlace::ForObject(g);
        if (hud) hud->ChangeKeyHoleImage(hud->hideImageSprite, hud->hideProgressBarSprite);
        ShowKeyHole(hud, true);
        SetCenter(hud, false, kWhite);
        ShowCached(hidePopUp_, 5.0f);
      }
    } else if (g->CompareTag("Drawer")) {
      Acquire(g);
      if (!drawerController) drawerController = g->GetComponent<DrawerController>();
      if (drawerController) usedObject = drawerController;
      enable(&M_UIElementsController::interactButton);
      SetCenter(hud, true, kGreen);
    } else if (g->CompareTag("Ladder")) {
      Acquire(g);
      if (!ladderHelper) ladderHelper = LadderHelper::ForObject(g);
      if (!player->Climbing()) enable(&M_UIElementsController::interactButton);
      SetCenter(hud, true, kGreen);
    } else if (g->CompareTag("UsedObject")) {
      Acquire(g);
      if (!usedObject) usedObject = g->GetComponent<I_UsedObject>();
      if (!usedObject && g->transform->Parent()) usedObject = g->transform->Parent()->gameObject->GetComponent<I_UsedObject>();
      SetCenter(hud, true, kGreen);
      enable(&M_UIElementsController::interactButton);
    } else if (g->CompareTag("HideEvent")) {
      ShowCached(cutAWirePopUp_, 3.0f);
    } else if (objOnTarget) {
      ResetToDefault();
    }
  } else {
    objOnTarget = nullptr;
    if (prevObjonTarget) ResetToDefault();
    prevObjonTarget = nullptr;
    // Leaving a hiding place is offered only while the ray hits nothing.
    if (player->hiden && hud) {
      hud->ButtonInteractableEnable(hud->interactButton);
      hud->ChangeKeyHoleImage(hud->unhideImageSprite, hud->unhideProgressBarSprite);
      ShowKeyHole(hud, true);
      SetCenter(hud, false, kWhite);
    }
  }
  // Aiming: only a weapon in hand has a muzzle to aim from.
  const InventoryItem* inHand = M_Inventory::currentInvItem;
  if (!inHand || inHand->type != InventoryObjType::Weapon) {
    directionToTarget = glm::vec3(0.0f);
    return;
  }
  hw::RaycastHit aimHit;
  glm::vec3 aim = hw::Physics::Raycast(origin, forward, aimHit, toTargetRayLength, weaponRayLayerMask)
                      ? aimHit.point
                      : origin + 1000.0f * forward;
  glm::vec3 muzzle = inHand->weapon ? inHand->weapon->GetBulletSpawnerPosition()
                     : inHand->itemTransform ? inHand->itemTransform->Position()
                                             : origin;
  directionToTarget = aim - muzzle;
}
