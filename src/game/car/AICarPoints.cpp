/*
 * Collects every transform below its object, at any depth, into one sorted route, which
 * CarAIController reads point by point: the current one at the start, the next whenever its agent
 * is nearly there.
 */
#include "game/car/AICarPoints.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/system/Log.h"
#include "game/enemy/NeighborPoints.h"

HW_COMPONENT(AICarPoints) {
  t.Field("stopPoint", &AICarPoints::stopPoint)
      .Field("destroyPoint", &AICarPoints::destroyPoint)
      .Expose("carPoints", &AICarPoints::carPoints)
      .ExposeGetter("currentWayPoint", [](const AICarPoints& p) { return p.CurrentWayPoint(); });
}

namespace {
void Descendants(hw::Transform* t, std::vector<hw::Transform*>& out) {
  for (hw::Transform* c : t->Children()) {
    out.push_back(c);
    Descendants(c, out);
  }
}
}  // namespace

void AICarPoints::OnCreate() {
  std::vector<hw::Transform*> all;
  Descendants(transform, all);
  carPoints = NeighborPoints::Sorted(all);
  index_ = 0;
  currentWayPoint = carPoints.empty() ? nullptr : carPoints.front();
  // Points already set are kept; the names are only a fallback.
  if (!stopPoint) stopPoint = transform->FindDeep("AICarTarget_3");
  if (!destroyPoint) destroyPoint = transform->FindDeep("AICarTarget_5");
}

hw::Transform* AICarPoints::nextWayPoint() {
  // With five points the index stops at 4; an empty route returns null, which SetDestinationPoint
  // ignores.
  if (carPoints.empty() || index_ + 1 >= carPoints.size()) return currentWayPoint;
  // Logged only when it moves on: at the last point it is asked every frame.
  hw::Log("NextCarPointInvoked");
  ++index_;
  currentWayPoint = carPoints[index_];
  return currentWayPoint;
}
