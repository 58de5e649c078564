#include "game/player/PlayerRaycaster.h"

#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Singleton.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/devices/DoorController.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/devices/DrawerController.h"
#include "game/inventory/EditorInventoryItem.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/M_Inventory.h"
#include "game/inventory/Weapon.h"
#include "game/player/HidePlace.h"
#include "game/devices/PlayerSleepHelper.h"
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
                      auto* c = dynamic_cast<hw::Component*>(PlayerRaycaster::usedObject.Get());
                      return c ? c->gameObject : nullptr;
                    })
      .ExposeGetter("inventoryItem",
                    [](const PlayerRaycaster&) -> hw::GameObject* {
                      InventoryItem* item = PlayerRaycaster::inventoryItem;
                      return item && item->itemTransform ? item->itemTransform->gameObject
                                                                            : nullptr;
                    })
      .ExposeGetter("interactTarget",
                    [](const PlayerRaycaster&) -> hw::GameObject* {
                      hw::Component* c = PlayerRaycaster::interactTarget.Get().script;
                      return c ? c->gameObject : nullptr;
                    })
      .ExposeGetter("resetToDefaultRaised", [](const PlayerRaycaster& r) { return r.ResetToDefaultRaised(); });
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
  if (!hw::ClaimInstance(Instance, this)) return;
  tags_ = {hw::InternTag("InventoryItem"), hw::InternTag("Door"),   hw::InternTag("HidePlace"),
           hw::InternTag("Drawer"),        hw::InternTag("Ladder"), hw::InternTag("UsedObject"),
           hw::InternTag("HideEvent")};
}

bool PlayerRaycaster::LooksOut(const HidePlace& inside, const glm::vec3& forward) {
  // Without a way out of its own, the place's front is its open side.
  const glm::vec3 out = inside.unhidePlace ? inside.unhidePlace->Position() - inside.hidePosition
                                           : inside.hideRotation * glm::vec3(0, 0, 1);
  return out.x * forward.x + out.z * forward.z > 0.0f;
}

// ---- the seam: the target's components, found once per target ---------------------------------

InteractTarget PlayerRaycaster::FindInteractable(hw::GameObject* g) {
  if (!g) return {};
  for (const auto& c : g->Components())
    if (auto* device = dynamic_cast<Interactable*>(c.get())) return {device, c.get()};
  return {};
}

namespace {
template <class C> InteractTarget AsTarget(C* c) {
  return c ? InteractTarget{c, c} : InteractTarget{};
}
}  // namespace

void PlayerRaycaster::Find(hw::GameObject* g, Kind kind) {
  found_ = {};
  hw::GameObject* parent = g->transform->Parent() ? g->transform->Parent()->gameObject : nullptr;
  switch (kind) {
    case Kind::InventoryItem:
      if (auto* editorItem = g->GetComponent<EditorInventoryItem>()) found_.item = &editorItem->inventoryItem;
      break;
    case Kind::Door:
      // The tagged leaf swings under the object that carries the door's script.
      if (parent) found_.door = parent->GetComponent<DoorController>();
      if (!found_.door) found_.door = g->GetComponent<DoorController>();
      // A wardrobe's leaf: a tap swings it, a hold hides in the wardrobe.
      found_.hide = HidePlace::ForDoorPart(g);
      break;
    case Kind::HidePlace: found_.hide = HidePlace::ForObject(g); break;
    case Kind::Drawer: found_.drawer = g->GetComponent<DrawerController>(); break;
    case Kind::Ladder: found_.ladder = LadderHelper::ForObject(g); break;
    case Kind::UsedObject:
      found_.used = g->GetComponent<I_UsedObject>();
      found_.bed = dynamic_cast<PlayerSleepHelper*>(found_.used) != nullptr;
      if (!found_.used && parent) found_.used = parent->GetComponent<I_UsedObject>();
      break;
    default: break;
  }
  // The object's own device first; else the door, drawer or usable object it belongs to.
  found_.interact = FindInteractable(g);
  if (!found_.interact.device) {
    if (found_.door)
      found_.interact = AsTarget(found_.door);
    else if (found_.drawer)
      found_.interact = AsTarget(found_.drawer);
    else if (found_.used)
      found_.interact = {found_.used, dynamic_cast<hw::Component*>(found_.used)};
  }
}

void PlayerRaycaster::Forget(const Interactable* device) {
  if (interactTarget.Get().device == device) interactTarget = InteractTarget{};
  if (PlayerRaycaster* r = Instance; r && r->found_.interact.device == device) r->found_.interact = {};
}

void PlayerRaycaster::Forget(const I_UsedObject* used) {
  if (usedObject.Get() == used) usedObject = nullptr;
  if (PlayerRaycaster* r = Instance; r && r->found_.used == used) r->found_.used = nullptr;
}

void PlayerRaycaster::Forget(const DoorController* door) {
  if (doorController.Get() == door) doorController = nullptr;
  if (PlayerRaycaster* r = Instance; r && r->found_.door == door) r->found_.door = nullptr;
}

void PlayerRaycaster::Forget(const DrawerController* drawer) {
  if (drawerController.Get() == drawer) drawerController = nullptr;
  if (PlayerRaycaster* r = Instance; r && r->found_.drawer == drawer) r->found_.drawer = nullptr;
}

// ---- targeting ---------------------------------------------------------------------------------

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
  unhideOffered_ = false;
  objOnTarget = nullptr;
  doorController = nullptr;
  hidePlace = nullptr;
  drawerController = nullptr;
  inventoryItem = nullptr;
  usedObject = nullptr;
  ladderHelper = nullptr;
  interactTarget = InteractTarget{};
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

PlayerRaycaster::Kind PlayerRaycaster::KindOf(const hw::GameObject* g) const {
  const hw::TagId t = g->tag.Id();
  if (t == hw::kUntagged) return Kind::None;
  if (t == tags_.inventoryItem) return Kind::InventoryItem;
  if (t == tags_.door) return Kind::Door;
  if (t == tags_.hidePlace) return Kind::HidePlace;
  if (t == tags_.drawer) return Kind::Drawer;
  if (t == tags_.ladder) return Kind::Ladder;
  if (t == tags_.usedObject) return Kind::UsedObject;
  if (t == tags_.hideEvent) return Kind::HideEvent;
  return Kind::None;
}

void PlayerRaycaster::Acquire(hw::GameObject* g, Kind kind) {
  objOnTarget = g;
  if (g != prevObjonTarget) {
    ResetToDefault();
    Find(g, kind);
  }
  prevObjonTarget = g;
  objOnTarget = g;
  // The target's device, back after a reset that kept the target.
  if (!interactTarget.Get().device) interactTarget = found_.interact;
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
  auto offerHide = [&] {
    if (player->hiden) return;
    enable(&M_UIElementsController::interactButton);
    if (!hidePlace) hidePlace = found_.hide;
    if (hud) hud->ChangeKeyHoleImage(hud->hideImageSprite, hud->hideProgressBarSprite);
    ShowKeyHole(hud, true);
    SetCenter(hud, false, kWhite);
    ShowCached(hidePopUp_, 5.0f);
  };
  hw::RaycastHit hit;
  // Hidden, the player targets nothing: looking out across the open side (towards where they
  // come out) offers the way out, whatever of the place (a leaf, the curtain) or beyond the ray
  // meets; looking in offers nothing. A leaf is never a door to swing from inside.
  // (While hiding, the place is the one the enemy is told of until the player is in it.)
  HidePlace* inside = !player->hiden                ? nullptr
                      : player->temporaryHidePlace ? player->temporaryHidePlace
                                                   : AI_Enemy_Controller::currentHidePlace.Get();
  const bool rayHit = !inside && hw::Physics::Raycast(origin, forward, hit, camRayLength, camRayLayerMask);
  if (inside && !LooksOut(*inside, forward)) {
    if (objOnTarget || prevObjonTarget || unhideOffered_) ResetToDefault();
    prevObjonTarget = nullptr;
    found_ = {};
  } else if (rayHit) {
    hw::GameObject* g = hit.gameObject;
    const Kind kind = KindOf(g);
    if (kind != Kind::None && kind != Kind::HideEvent) Acquire(g, kind);
    switch (kind) {
      case Kind::InventoryItem:
        if (!inventoryItem) inventoryItem = found_.item;
        if (InventoryItem* item = inventoryItem) ShowItemStatus(item->type, item->ChargeLevel(), item->charged);
        SetCenter(hud, true, kGreen);
        enable(&M_UIElementsController::grabUseButton);
        if (hud) hud->UseGrabButtonChangeSprite(UseGrabSpriteSelection::Grab);
        break;
      case Kind::Door: {
        bool newDoor = false;
        if (!doorController) {
          doorController = found_.door;
          newDoor = doorController != nullptr;
        }
        if (doorController) usedObject = doorController;
        enable(&M_UIElementsController::interactButton);
        if (found_.hide) {  // a hiding place's own leaf offers the hiding place, not a peek
          offerHide();
          break;
        }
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
        break;
      }
      case Kind::HidePlace: offerHide(); break;
      case Kind::Drawer:
        if (!drawerController) drawerController = found_.drawer;
        if (drawerController) usedObject = drawerController;
        enable(&M_UIElementsController::interactButton);
        SetCenter(hud, true, kGreen);
        break;
      case Kind::Ladder:
        if (!ladderHelper) ladderHelper = found_.ladder;
        if (!player->Climbing()) enable(&M_UIElementsController::interactButton);
        SetCenter(hud, true, kGreen);
        break;
      case Kind::UsedObject:
        if (!usedObject) usedObject = found_.used;
        if (found_.bed) ShowCached(sleepPopUp_, 5.0f);
        SetCenter(hud, true, kGreen);
        enable(&M_UIElementsController::interactButton);
        break;
      case Kind::HideEvent: ShowCached(cutAWirePopUp_, 3.0f); break;
      case Kind::None:
        if (objOnTarget) ResetToDefault();
        break;
    }
  } else {
    objOnTarget = nullptr;
    if (prevObjonTarget) ResetToDefault();
    prevObjonTarget = nullptr;
    found_ = {};
    // Hidden and looking out: the way out is offered.
    if (player->hiden && hud) {
      unhideOffered_ = true;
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
