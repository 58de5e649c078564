/*
 * Finds the hiding place that belongs to a hit object and supplies its pose, exit point and doors.
 * Enabled places keep themselves in a shared list, which both static lookups walk, so a disabled
 * place is not found through it. Place() picks the separately authored object or this one, and the
 * pose and exit are read from that.
 */
#include "game/player/HidePlace.h"

#include "game/devices/DoorController.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"

HW_COMPONENT(HidePlace) {
  t.Field("place", &HidePlace::place)
      .Field("deltaAngle", &HidePlace::deltaAngle)
      .Field("doorControllers", &HidePlace::doorControllers)
      .Field("unhidePlace", &HidePlace::unhidePlace)
      .Expose("hidePosition", &HidePlace::hidePosition);
}

hw::Transform* HidePlace::Place() const { return place ? place->transform : transform; }

HidePlace* HidePlace::ForObject(hw::GameObject* hit) {
  if (!hit) return nullptr;
  // A place on the object or above it wins over the list, whose entries match only through a
  // separate place object.
  if (HidePlace* own = hit->GetComponentInParent<HidePlace>()) return own;
  for (HidePlace* h : enabled_)
    if (h->place && hit->transform->IsChildOf(h->place->transform)) return h;
  return nullptr;
}

namespace {
bool InDoor(const std::vector<DoorController*>& doors, const hw::Transform* t) {
  for (const DoorController* door : doors)
    if (door && t->IsChildOf(door->transform)) return true;
  return false;
}
}  // namespace

HidePlace* HidePlace::ForDoorPart(const hw::GameObject* hit) {
  if (!hit) return nullptr;
  for (HidePlace* h : enabled_)
    if (InDoor(h->doorControllers, hit->transform)) return h;
  return nullptr;
}

void HidePlace::OnCreate() {
  if (!unhidePlace) unhidePlace = Place()->Find("UnhidePlace");
}

void HidePlace::OnEnable() { enabled_.Add(this, slot_); }

void HidePlace::OnDisable() { enabled_.Remove(slot_); }

void HidePlace::OnStart() {
  // Read once at start, so the stored pose does not follow a place that moves later.
  hidePosition = Place()->Position();
  hideRotation = Place()->Rotation();
}

void HidePlace::CloseAllAttachedDoors() {
  for (DoorController* door : doorControllers)
    if (door && !door->closed) door->OpenCloseDoor(false);
}
