/*
 * Boxes for rooms and for the openings between them, held in the object's frame and turned into
 * world bounds on request. Cells and portals join their own type's list in OnEnable and leave it
 * in OnDisable, and both bump one shared counter, so a reader of the lists can tell that they may
 * have changed. A portal also works out from its door's present rotation whether it is open.
 */
#include "engine/render/Visibility.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"

namespace hw {

HW_COMPONENT(VisibilityCell) {
  t.Field("center", &VisibilityCell::center).Field("size", &VisibilityCell::size);
}

HW_COMPONENT(VisibilityPortal) {
  t.Field("center", &VisibilityPortal::center)
      .Field("size", &VisibilityPortal::size)
      .Field("front", &VisibilityPortal::front)
      .Field("back", &VisibilityPortal::back)
      .Field("door", &VisibilityPortal::door)
      .Field("shutAngles", &VisibilityPortal::shutAngles)
      .Field("openAngle", &VisibilityPortal::openAngle)
      .Range(0.0, 180.0)
      .ExposeGetter("open", [](const VisibilityPortal& p) { return p.Open(); });
}

namespace {
uint32_t changes = 0;  // bookkeeping of the instance lists, as they are

Bounds BoxInWorld(const Transform* t, glm::vec3 center, glm::vec3 size) {
  Bounds local;
  local.Encapsulate(center - size * 0.5f);
  local.Encapsulate(center + size * 0.5f);
  return local.Transformed(t->LocalToWorldMatrix());
}
}  // namespace

uint32_t VisibilityChanges() { return changes; }

VisibilityCell::VisibilityCell() = default;
// Destruction counts as a change too, so compare the counter with an earlier reading and don't
// take it as a number of switches.
VisibilityCell::~VisibilityCell() { ++changes; }
Bounds VisibilityCell::WorldBounds() const { return BoxInWorld(transform, center, size); }
const std::vector<VisibilityCell*>& VisibilityCell::All() { return all_.Items(); }
void VisibilityCell::OnEnable() {
  all_.Add(this, slot_);
  ++changes;
}
void VisibilityCell::OnDisable() {
  all_.Remove(slot_);
  ++changes;
}

VisibilityPortal::VisibilityPortal() = default;
VisibilityPortal::~VisibilityPortal() { ++changes; }
Bounds VisibilityPortal::WorldBounds() const { return BoxInWorld(transform, center, size); }
const std::vector<VisibilityPortal*>& VisibilityPortal::All() { return all_.Items(); }
void VisibilityPortal::OnEnable() {
  all_.Add(this, slot_);
  ++changes;
}
void VisibilityPortal::OnDisable() {
  all_.Remove(slot_);
  ++changes;
}

bool VisibilityPortal::Open() const {
  if (!door) return true;
  if (!door->gameObject->ActiveInHierarchy()) return true;  // the leaf is gone: an open doorway
  const glm::quat shut(glm::radians(shutAngles));
  // A quaternion and its negative are the same turn, hence the absolute value; the cap at 1 keeps
  // rounding from making acos return NaN. A door 90 degrees from shut gives cos 45 = 0.707, and
  // twice acos of that is 90.
  const float d = std::min(1.0f, std::abs(glm::dot(door->LocalRotation(), shut)));
  return glm::degrees(2.0f * std::acos(d)) > openAngle;
}

}  // namespace hw
