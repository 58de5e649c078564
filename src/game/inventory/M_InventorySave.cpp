// The inventory's share of the save file: the items into records at each save point, and the
// records back onto the scene's items one frame after start.
#include <algorithm>
#include <cmath>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/system/Log.h"
#include "game/inventory/EditorInventoryItem.h"
#include "game/inventory/Flashlight.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/InventorySlot.h"
#include "game/inventory/M_Inventory.h"
#include "game/inventory/Weapon.h"
#include "game/story/SaveController.h"
#include "game/story/SaveDisableZoneHelper.h"

namespace {
// Checks the charge, the position and the rotation; a single NaN or infinity rejects the whole
// record before it can reach a transform.
bool Finite(const InventoryItemToSave& r) {
  for (float v : {r.ChargeLevel, r.px, r.py, r.pz, r.rx, r.ry, r.rz, r.rw})
    if (!std::isfinite(v)) return false;
  return true;
}

// Copies in order, which matters for the stored items because loading fills the slots in record
// order.
hw::nrbf::List<InventoryItemToSave> ToList(const std::vector<InventoryItemToSave>& records) {
  hw::nrbf::List<InventoryItemToSave> list;
  for (const InventoryItemToSave& r : records) list.Add(r);
  return list;
}
}  // namespace

void M_Inventory::DelayedSaveInventory(float delayTime) {
  // One save for a burst of changes: a later request restarts the wait.
  StopTask(delayedSave_);
  // The handle is kept so that the next request can stop this wait.
  delayedSave_ = StartTask(DelayedSaveCor(delayTime), "DelayedSaveCor");
}

hw::Task M_Inventory::DelayedSaveCor(float delayTime) {
  co_await hw::Seconds(delayTime);
  // Saves the state as it is after the wait, not as it was at the request, and saving may have
  // been suspended by then.
  SaveInventory();
}

// Collects the items into separate lists by where they are, turns each into records and writes the
// file once at the end. Without a SaveController nothing happens.
void M_Inventory::SaveInventory() {
  if (SaveDisableZoneHelper::saveDisabled) return;
  SaveController* save = SaveController::Instance;
  if (!save) return;
  std::vector<InventoryItem*> stored, darts, batteries, world;
  // Slots are walked in order and stacks from front to back, so the records carry the order but no
  // slot number.
  for (InventorySlot* slot : inventorySlots) {
    if (slot->isEmpty) continue;
    if (slot->singleObject)
      stored.push_back(slot->singleObject);
    else
      stored.insert(stored.end(), slot->collectableObjects.begin(), slot->collectableObjects.end());
  }
  // Goes through all inventory items listed at start, stored or not, so darts and batteries inside
  // a gun or flashlight lying in the world are saved as well.
  for (EditorInventoryItem* e : sceneInventoryObjects) {
    InventoryItem& item = e->inventoryItem;
    // Darts of a gun not marked as charged are left out, matching LoadInventory, which fills only
    // charged guns.
    if (item.type == InventoryObjType::Weapon && item.charged && item.weapon)
      darts.insert(darts.end(), item.weapon->bullets.begin(), item.weapon->bullets.end());
    if (item.type == InventoryObjType::Flashlight)
      if (Flashlight* f = e->gameObject->GetComponent<Flashlight>(); f && f->batteryInserteded && f->battery)
        batteries.push_back(f->battery);
  }
  // Whatever lies under inventoryObjects at this moment counts as being in the world.
  if (inventoryObjects) {
    std::vector<EditorInventoryItem*> lying;
    inventoryObjects->gameObject->GetComponentsInChildren(lying, true);
    for (EditorInventoryItem* e : lying) world.push_back(&e->inventoryItem);
  }
  // Each list is replaced whole, so an item that has moved leaves no old record behind in its
  // former list.
  SaveData& d = save->saveData;
  d.objectsInInventory = ToList(InvItemsSerializator(stored));
  d.bullets = ToList(InvItemsSerializator(darts));
  d.batteries = ToList(InvItemsSerializator(batteries));
  d.nonInvObjs = ToList(InvItemsSerializator(sceneNonInventoryObjects));
  d.objectsOutInventory = ToList(InvItemsSerializator(world));
  save->Save();
}

std::vector<InventoryItemToSave> M_Inventory::InvItemsSerializator(const std::vector<InventoryItem*>& items) const {
  std::vector<InventoryItemToSave> out;
  out.reserve(items.size());
  for (const InventoryItem* item : items) {
    // Items without a transform have no pose to write and are skipped, so the result may be
    // shorter than the input.
    if (!item || !item->itemTransform) continue;
    InventoryItemToSave r;
    r.name = item->name;
    r.ID = item->ID;
    r.type = item->type;
    r.charged = item->charged;
    r.ChargeLevel = item->ChargeLevel();
    r.usedInObjID = item->usedInObjID;
    r.SetPose(item->itemTransform->Position(), item->itemTransform->Rotation());
    const hw::Transform* parent = item->itemTransform->Parent();
    // Only the parent's name is kept, empty for none. Loading compares it with the name of
    // inventoryObjects to decide whether to reparent.
    r.parentTransformName = parent ? parent->gameObject->name : std::string();
    out.push_back(std::move(r));
  }
  return out;
}

// Lists the dart in the gun, marks the gun as loaded and hides the dart at the spawner with its
// body disabled. An item without a weapon is left untouched.
void M_Inventory::PutIntoWeapon(InventoryItem* dart, InventoryItem* weaponItem) {
  Weapon* w = weaponItem->weapon;
  if (!w) return;
  hw::Log(weaponItem->itemTransform->gameObject->name);
  // The load puts darts back twice (with their gun, then on their own): once is enough.
  if (std::find(w->bullets.begin(), w->bullets.end(), dart) == w->bullets.end()) w->bullets.push_back(dart);
  w->loaded = true;
  // A gun without a spawner holds its darts at its own transform.
  hw::Transform* spawner = w->bulletSpawner ? w->bulletSpawner : weaponItem->itemTransform;
  dart->itemTransform->SetParent(spawner, false);
  dart->itemTransform->SetLocalPosition(glm::vec3(0.0f));
  dart->itemTransform->SetLocalRotation(spawner->LocalRotation());
  dart->itemTransform->gameObject->SetActive(false);
  dart->RigidBodyDisabled(true);
}

// Finds the scene item for each record by ID and writes charge, holder ID and pose onto it. With
// reload set it also inserts batteries and darts into the holder they name.
std::vector<InventoryItem*> M_Inventory::InvDeserializator(const hw::nrbf::List<InventoryItemToSave>& records, bool reload) {
  std::vector<InventoryItem*> candidates;
  candidates.reserve(sceneInventoryObjects.size() + sceneNonInventoryObjects.size());
  for (EditorInventoryItem* e : sceneInventoryObjects) candidates.push_back(&e->inventoryItem);
  candidates.insert(candidates.end(), sceneNonInventoryObjects.begin(), sceneNonInventoryObjects.end());
  auto byId = [&candidates](const std::string& id) -> InventoryItem* {
    // The first match wins, and inventory items come before carry-only ones if an ID occurs twice.
    for (InventoryItem* c : candidates)
      if (c->ID == id) return c;
    return nullptr;
  };
  std::vector<InventoryItem*> out;
  for (const InventoryItemToSave& r : records) {
    InventoryItem* item = r.ID ? byId(*r.ID) : nullptr;
    if (!item) {
      hw::LogWarning("save.dat: an item record names no item of this scene; skipped");
      continue;
    }
    // Checked before anything is written, so a rejected record leaves its item as the scene has
    // it.
    if (!InventoryObjTypeName(r.type) || !Finite(r)) {
      hw::LogWarning("save.dat: an item record has an unknown type or a number out of range; skipped");
      continue;
    }
    item->ChargeLevel(r.ChargeLevel);
    item->charged = r.charged;
    item->usedInObjID = r.usedInObjID.value_or(std::string());
    glm::quat q = r.Rotation();
    // A rotation of near zero length cannot be normalized, so the item keeps its present one.
    // Otherwise it is scaled to length 1: (0, 0, 0, 2) becomes (0, 0, 0, 1).
    q = glm::length(q) > 1e-3f ? glm::normalize(q) : item->itemTransform->Rotation();
    item->itemTransform->SetPositionAndRotation(r.RestorePosition(), q);
    if (inventoryObjects && r.parentTransformName && *r.parentTransformName == inventoryObjects->gameObject->name)
      item->itemTransform->SetParent(inventoryObjects, true);
    item->DisableKinematicCheck();
    // An empty usedInObjID means the item was in no holder. An ID that matches no inventory item
    // leaves it where its pose put it.
    if (reload && !item->usedInObjID.empty()) {
      InventoryItem* holder = nullptr;
      for (EditorInventoryItem* e : sceneInventoryObjects)
        if (e->inventoryItem.ID == item->usedInObjID) holder = &e->inventoryItem;
      if (holder && item->type == InventoryObjType::Battery) {
        if (Flashlight* f = holder->itemTransform->gameObject->GetComponent<Flashlight>()) f->ReloadFromLoad(item);
      } else if (holder && holder->weapon &&
                 (item->type == InventoryObjType::Bullet || item->type == InventoryObjType::Tranquilizer ||
                  item->type == InventoryObjType::StickyDart)) {
        PutIntoWeapon(item, holder);
      }
    }
    // Returned whether or not a holder was found, so callers can match usedInObjID themselves.
    out.push_back(item);
  }
  return out;
}

// Restores batteries and darts first, then the stored items that may need them, then the items in
// the world. The last two calls run the batteries and darts again with reload set, which also
// reaches holders that are not in a slot.
void M_Inventory::LoadInventory() {
  SaveController* save = SaveController::Instance;
  // No save, no restore: the scene stands as authored. A new game has deleted the last game's
  // save before this, so what it finds is only its own (the arrival's, with no items yet).
  if (!save || !save->Load()) return;
  // A copy, so the records being walked stay the same whatever happens to the controller's data
  // meanwhile.
  const SaveData d = save->saveData;
  const std::vector<InventoryItem*> batteries = InvDeserializator(d.batteries, false);
  const std::vector<InventoryItem*> darts = InvDeserializator(d.bullets, false);
  // The records hold no slot numbers, so items close up from the front: two single items saved
  // from slots 0 and 3 come back in 0 and 1 if the slots start empty.
  for (InventoryItem* item : InvDeserializator(d.objectsInInventory, false)) {
    if (item->type == InventoryObjType::Flashlight) {
      if (Flashlight* f = item->itemTransform->gameObject->GetComponent<Flashlight>())
        for (InventoryItem* b : batteries)
          if (b->usedInObjID == item->ID) {
            // A flashlight takes one battery, so the search ends at the first that names it.
            f->ReloadFromLoad(b);
            break;
          }
    } else if (item->type == InventoryObjType::Weapon && item->charged && item->weapon) {
      // Emptied first, so darts the gun already had do not add to the saved ones. Unlike the
      // battery search, every dart naming this gun goes in.
      item->weapon->bullets.clear();
      for (InventoryItem* dart : darts)
        if (dart->usedInObjID == item->ID) PutIntoWeapon(dart, item);
    }
    // The flashlight or gun is filled before it is stored, as storing sends it to the bag and
    // makes it inactive. Passing true keeps this from writing a save for each item.
    AddToInventory(item, true);
  }
  InvDeserializator(d.nonInvObjs, false);
  InvDeserializator(d.objectsOutInventory, false);
  InvDeserializator(d.batteries, true);
  InvDeserializator(d.bullets, true);
}
