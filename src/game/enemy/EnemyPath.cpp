/*
 * Collects every descendant of its own object once at start, a parent before its children, then
 * picks among them on request. The pointers are kept, so points added to the hierarchy later count
 * only after CollectPoints runs again.
 */
#include "game/enemy/EnemyPath.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "game/core/RandomStream.h"

HW_COMPONENT(EnemyPath) {
  t.ExposeGetter("pointCount", [](const EnemyPath& p) { return int(p.points.size()); })
      .ExposeGetter("currentPoint", [](const EnemyPath& p) {
        return p.currentPoint ? p.currentPoint->Path() : std::string();
      });
}

namespace {
void Collect(hw::Transform* t, std::vector<hw::Transform*>& out) {
  for (hw::Transform* c : t->Children()) {
    out.push_back(c);
    Collect(c, out);
  }
}
}  // namespace

void EnemyPath::OnStart() {
  rng_ = RandomStreamFor(gameObject->name);
  CollectPoints();
}

void EnemyPath::CollectPoints() {
  points.clear();
  Collect(transform, points);
}

glm::vec3 EnemyPath::GetNextPoint() {
  if (points.empty()) return transform->Position();
  // The same point can come up twice running, as the last choice is not excluded.
  currentPoint = points[size_t(rng_.NextInt(0, int(points.size())))];
  return currentPoint->Position();
}
