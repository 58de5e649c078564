/*
 * Finds the ladder a hit object belongs to and holds its pose and climbing points. Enabled helpers
 * join a shared list, which ForObject searches when no helper sits on the object or above it.
 */
#include "game/player/LadderHelper.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"

HW_COMPONENT(LadderHelper) {
  t.Field("ladder", &LadderHelper::ladder)
      .Expose("position", &LadderHelper::position)
      .Expose("PointUp", &LadderHelper::PointUp)
      .Expose("PointDown", &LadderHelper::PointDown)
      .Expose("StartPointToDescend", &LadderHelper::StartPointToDescend);
}

hw::Transform* LadderHelper::Ladder() const { return ladder ? ladder->transform : transform; }

// Runs at creation and again at start, so a ladder moved in between is read afresh; later moves
// need another call.
void LadderHelper::Validate() {
  hw::Transform* t = Ladder();
  position = t->Position();
  eulerAngles = t->EulerAngles();
  rotation = t->Rotation();
  PointUp = t->Find("PointUp");
  PointDown = t->Find("PointDown");
  StartPointToDescend = t->Find("PointToDescend");
}

LadderHelper* LadderHelper::ForObject(hw::GameObject* hit) {
  if (!hit) return nullptr;
  if (LadderHelper* own = hit->GetComponentInParent<LadderHelper>()) return own;
  // Only helpers authored apart from their ladder can match here; the first whose ladder contains
  // the object is taken.
  for (LadderHelper* h : enabled_)
    if (h->ladder && hit->transform->IsChildOf(h->ladder->transform)) return h;
  return nullptr;
}

void LadderHelper::OnCreate() { Validate(); }

void LadderHelper::OnEnable() { enabled_.Add(this, slot_); }

void LadderHelper::OnDisable() { enabled_.Remove(slot_); }
void LadderHelper::OnStart() { Validate(); }
