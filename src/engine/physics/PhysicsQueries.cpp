// Ray casts against the physics world.
#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace hw {

using namespace physics_detail;

namespace {

// Rays need a finite end.
constexpr float kMaxQueryDistance = 100000.0f;

// Objects with no Body behind them are refused, so code handling an accepted hit can use its Body
// without a null check. The layer is cut to 0..31 to keep the shift in range: layer 3 passes when
// the mask has bit 8 set.
bool RayAccepts(const btCollisionObject* o, uint32_t mask, bool triggers) {
  const Body* b = BodyOf(o);
  if (!b || (b->trigger && !triggers)) return false;
  return (mask >> uint32_t(b->owner->layer & 31)) & 1u;
}

// Storing and returning each hit's fraction makes Bullet drop whatever lies farther along the ray,
// so the last hit written here is the nearest.
struct ClosestRay : btCollisionWorld::RayResultCallback {
  uint32_t mask;
  bool triggers;
  btVector3 normal{0, 0, 0};
  int child = -1;
  ClosestRay(uint32_t m, bool t) : mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return RayAccepts(static_cast<const btCollisionObject*>(p->m_clientObject), mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorld ? r.m_hitNormalLocal : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // For a compound of simple shapes Bullet puts the child index in m_triangleIndex. Without
    // shape info the -1 makes ColliderAt fall back to the first collider.
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }
};

struct AllRays : btCollisionWorld::RayResultCallback {
  uint32_t mask;
  bool triggers;
  std::vector<RayRecord>& hits;  // the world's scratch list: a ray per frame allocates nothing
  // The list is borrowed and emptied here, so its records last only until the next cast that uses
  // it.
  AllRays(uint32_t m, bool t, std::vector<RayRecord>& out) : mask(m), triggers(t), hits(out) { hits.clear(); }
  bool needsCollision(btBroadphaseProxy* p) const override {
    return RayAccepts(static_cast<const btCollisionObject*>(p->m_clientObject), mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    m_collisionObject = r.m_collisionObject;
    btVector3 n = normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({r.m_hitFraction, r.m_collisionObject, n, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1});
    // This fraction is never lowered, so a near hit does not cut off those behind it.
    return m_closestHitFraction;  // keep going: every hit
  }
};

// Needs an object that RayAccepts let through, since the Body is used unchecked. A near-zero
// normal becomes zero instead of being divided by its length.
void FillHit(RaycastHit& hit, const btCollisionObject* o, int child, const glm::vec3& point, const btVector3& normal,
             float distance) {
  const Body* b = BodyOf(o);
  Collider* c = b->ColliderAt(child);
  hit.point = point;
  glm::vec3 n = ToGlm(normal);
  hit.normal = glm::length(n) > 1e-8f ? glm::normalize(n) : glm::vec3(0.0f);
  hit.distance = distance;
  hit.collider = c;
  hit.gameObject = c->gameObject;
  hit.transform = c->transform;
  hit.rigidbody = b->rigidbody;
}

}  // namespace

// The direction may have any length above the threshold. On false, hit is left untouched. The cast
// does not call Sync itself, so it meets bodies where Bullet has them now.
bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                           uint32_t layerMask, QueryTriggers triggers) {
  float len = glm::length(direction);
  // Written as negated comparisons so that NaN fails too.
  if (!(len > 1e-8f) || !(maxDistance > 0.0f)) return false;
  glm::vec3 dir = direction / len;
  // Also turns an infinite maxDistance into a finite one, which the end point below needs.
  float dist = std::min(maxDistance, kMaxQueryDistance);
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);
  ClosestRay cb(layerMask, triggers == QueryTriggers::Collide);
  impl_->world.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  // The fraction is of the capped length: 0.25 of a 40 unit ray is a distance of 10.
  float d = float(cb.m_closestHitFraction) * dist;
  FillHit(hit, cb.m_collisionObject, cb.child, origin + dir * d, cb.normal, d);
  return true;
}

// The caller's list is emptied before the checks, so a rejected ray returns 0 with no old hits
// left in it.
int PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<RaycastHit>& hits,
                             float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
  hits.clear();
  float len = glm::length(direction);
  if (!(len > 1e-8f) || !(maxDistance > 0.0f)) return 0;
  glm::vec3 dir = direction / len;
  float dist = std::min(maxDistance, kMaxQueryDistance);
  AllRays cb(layerMask, triggers == QueryTriggers::Collide, impl_->rayHits);
  impl_->world.rayTest(ToBt(origin), ToBt(origin + dir * dist), cb);
  // Nearest first, equal distances in the order Bullet found them. An insertion sort: the
  // list is short, and std::stable_sort would allocate a buffer on every call.
  auto& found = cb.hits;
  // The strict comparison keeps ties in order: 0.6, 0.2, 0.6, 0.4 becomes 0.2, 0.4, 0.6, 0.6 with
  // the first 0.6 still ahead.
  for (size_t i = 1; i < found.size(); ++i)
    for (size_t j = i; j > 0 && found[j].fraction < found[j - 1].fraction; --j) std::swap(found[j], found[j - 1]);
  for (const auto& h : cb.hits) {
    RaycastHit r;
    float d = float(h.fraction) * dist;
    FillHit(r, h.object, h.child, origin + dir * d, h.normal, d);
    hits.push_back(r);
  }
  return int(hits.size());
}

}  // namespace hw
