#include "game/player/HidePlace.h"

#include "game/devices/DoorController.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"

namespace {
std::vector<HidePlace*>& EnabledHelpers() {
  static std::vector<HidePlace*> all;
  return all;
}
}  // namespace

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
  if (HidePlace* own = hit->GetComponentInParent<HidePlace>()) return own;
  for (HidePlace* h : EnabledHelpers())
    if (h->place && hit->transform->IsChildOf(h->place->transform)) return h;
  return nullptr;
}

void HidePlace::OnCreate() {
  if (!unhidePlace) unhidePlace = Place()->Find("UnhidePlace");
}

void HidePlace::OnEnable() { EnabledHelpers().push_back(this); }

void HidePlace::OnDisable() { std::erase(EnabledHelpers(), this); }

void HidePlace::OnStart() {
  hidePosition = Place()->Position();
  hideRotation = Place()->Rotation();
}

void HidePlace::CloseAllAttachedDoors() {
  for (DoorController* door : doorControllers)
    if (door && !door->closed) door->OpenCloseDoor(false);
}
