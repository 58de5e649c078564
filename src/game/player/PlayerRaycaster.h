#pragma once
// What the camera looks at. A short ray from the camera each frame; the object hit is
// classified by its tag and published in the static target slots that the HUD, the player
// and the devices read. A second, long ray aims the weapon in hand.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "engine/scene/Tag.h"
#include "engine/tasks/Event.h"
// The slots' types in full: a class-level slot registers its reader by the slot's type.
#include "game/devices/DoorController.h"
#include "game/devices/DrawerController.h"
#include "game/inventory/InventoryItem.h"
#include "game/player/HidePlace.h"
#include "game/player/I_UsedObject.h"
#include "game/player/InteractTarget.h"
#include "game/player/Interactable.h"
#include "game/player/LadderHelper.h"
#include "game/player/UseGrabSpriteSelection.h"
#include "game/text/PopUp.h"
#include "game/story/InventoryObjType.h"

class PopUpMassages;

class PlayerRaycaster : public hw::Component {
 public:
  // The targeting state returned to default (devices stop their running use).
  static inline hw::Event<> resetToDefault;
  static inline hw::Static<PlayerRaycaster*> Instance{nullptr};
  static inline hw::Static<hw::GameObject*> objOnTarget{"PlayerRaycaster.objOnTarget", nullptr};

  float camRayLength = 3.0f;
  float toTargetRayLength = 500.0f;
  uint32_t camRayLayerMask = ~(1u << 8);     // everything but the player's own layer
  uint32_t weaponRayLayerMask = ~(1u << 8);

  static inline hw::Static<DoorController*> doorController{"PlayerRaycaster.doorController", nullptr};
  static inline hw::Static<HidePlace*> hidePlace{"PlayerRaycaster.hidePlace", nullptr};
  static inline hw::Static<DrawerController*> drawerController{"PlayerRaycaster.drawerController", nullptr};
  static inline hw::Static<InventoryItem*> inventoryItem{nullptr};
  static inline hw::Static<LadderHelper*> ladderHelper{"PlayerRaycaster.ladderHelper", nullptr};
  static inline hw::Static<I_UsedObject*> usedObject{nullptr};
  // From the weapon's muzzle to the aim point; exactly zero with no weapon in hand.
  static inline hw::Static<glm::vec3> directionToTarget{"PlayerRaycaster.directionToTarget", glm::vec3(0.0f)};
  // The target's device: found once when the target changes, emptied with the slots. The
  // HUD hands its presses to it.
  static inline hw::Static<InteractTarget> interactTarget{InteractTarget{}};

  // The first Interactable among the object's scripts (none for no object).
  static InteractTarget FindInteractable(hw::GameObject* g);
  // A device, usable object, door or drawer that goes is forgotten by the targeting.
  static void Forget(const Interactable* device);
  static void Forget(const I_UsedObject* used);
  static void Forget(const DoorController* door);
  static void Forget(const DrawerController* drawer);

  // What the grab/use button needs to know of the item in hand.
  struct HeldItem {
    InventoryObjType type = InventoryObjType::Other;
    bool usable = false;
    bool charged = false;
  };
  // The grab/use button's state for the item in hand (none: nothing in hand): whether it is
  // interactable, and the picture it switches to (none: it keeps its picture).
  struct GrabUseLook {
    bool interactable = false;
    std::optional<UseGrabSpriteSelection> picture;
  };
  static GrabUseLook GrabUseLookFor(const std::optional<HeldItem>& inHand);
  // The item in hand as the inventory holds it; none until the inventory is in the game.
  static std::optional<HeldItem> ItemInHand();

  // The battery's status line: the "Charged" text, a space, the whole percent, "%".
  static std::string BatteryStatusText(std::string_view chargedText, float chargeLevel);

  // The status line of a targeted battery or dart: a charged battery shows its percent, an
  // empty one "Discharged", a dart "Charged" or "Discharged". Nothing while another pop-up shows.
  void ShowItemStatus(InventoryObjType type, float chargeLevel, bool charged);

  void ResetToDefault();
  // How many times this raycaster has raised resetToDefault (scripted play counts it).
  int ResetToDefaultRaised() const { return resetToDefaultRaised_; }

  void OnCreate() override;
  void OnUpdate() override;

 private:
  // What the targeting recognises, by tag, in the order tags are tested.
  enum class Kind { None, InventoryItem, Door, HidePlace, Drawer, Ladder, UsedObject, HideEvent };
  Kind KindOf(const hw::GameObject* g) const;
  void Acquire(hw::GameObject* g, Kind kind);
  // Every component look-up of a target, done once when the ray comes to rest on it.
  void Find(hw::GameObject* g, Kind kind);

  // Whether the look points out across the place's open side: towards its way out.
  static bool LooksOut(const HidePlace& inside, const glm::vec3& forward);
  bool unhideOffered_ = false;  // the unhide pictures are up

  // The tags' interned ids, looked up once.
  struct TagIds {
    hw::TagId inventoryItem, door, hidePlace, drawer, ladder, usedObject, hideEvent;
  };
  TagIds tags_{};
  // The components of the current target, as Find found them.
  struct Found {
    InventoryItem* item = nullptr;
    DoorController* door = nullptr;
    HidePlace* hide = nullptr;
    DrawerController* drawer = nullptr;
    LadderHelper* ladder = nullptr;
    I_UsedObject* used = nullptr;
    bool bed = false;  // the object's own usable script is the player's bed
    InteractTarget interact;
  };
  Found found_;
  // A pop-up record looked up once per table, not once a frame.
  struct CachedPopUp {
    const char* name;
    PopUpMassages* table = nullptr;
    PopUp* record = nullptr;
    PopUp* Get();
  };
  void ShowCached(CachedPopUp& popUp, float seconds);

  CachedPopUp hidePopUp_{"Hide"};
  CachedPopUp cutAWirePopUp_{"CutAWire"};
  CachedPopUp chargedPopUp_{"Charged"};
  CachedPopUp dischargedPopUp_{"Discharged"};
  CachedPopUp keyHolePopUp_{"KeyHole"};
  CachedPopUp sleepPopUp_{"SleepForRewarded"};

  hw::GameObject* prevObjonTarget = nullptr;
  // The battery's status record, rebuilt while a battery is looked at; the HUD's hide timer
  // refers to it, so it lives as long as the raycaster.
  PopUp batteryStatus_{"BatteryStatus"};
  int batteryPercent_ = -1;  // the percent its text was built for
  bool itemStatusTarget_ = false;  // the current target is a battery or a dart
  int resetToDefaultRaised_ = 0;
};
