/*
 * Ties a carving box to the current navigation world: enabling it adds it to the world's obstacle
 * list, and disabling or destroying it takes it out. The carving itself waits for
 * NavigationWorld::UpdateObstacles.
 */
#include "engine/navigation/NavMeshObstacle.h"

#include "engine/navigation/NavigationWorld.h"
#include "engine/scene/Registry.h"

namespace hw {

NavMeshObstacle::~NavMeshObstacle() {
  // Freed without OnDisable (its object went without hooks): its carve and entry go now.
  if (NavigationWorld* w = NavigationWorld::Current(); w && registered_) w->ObstacleDisabled(this);
}

void NavMeshObstacle::OnEnable() {
  // With no world yet nothing is recorded; the NavigationWorld constructor later picks up
  // obstacles that are already enabled.
  if (NavigationWorld* w = NavigationWorld::Current()) w->ObstacleEnabled(this);
}

void NavMeshObstacle::OnDisable() {
  if (NavigationWorld* w = NavigationWorld::Current()) w->ObstacleDisabled(this);
}

HW_COMPONENT(NavMeshObstacle) {
  t.Field("size", &NavMeshObstacle::size).Field("center", &NavMeshObstacle::center).Field("carve", &NavMeshObstacle::carve)
      .Field("carveOnlyStationary", &NavMeshObstacle::carveOnlyStationary)
      .ExposeGetter("enabled", [](const NavMeshObstacle& o) { return o.Enabled(); })
      .ExposeGetter("carving", [](const NavMeshObstacle& o) { return o.IsCarving(); });
}

}  // namespace hw
