/*
 * Passes the game's ray casts and sync requests to the current PhysicsWorld, and keeps the layer
 * matrix and gravity in file-level variables, so the settings hold with or without a world.
 * Without one, ray casts find nothing and a sync does nothing. A gravity change is pushed to a
 * live world at once, while a layer change only edits the table.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsWorld.h"

namespace hw {

namespace {
// Row `a` holds the layers that layer a collides with; kept symmetric.
uint32_t gLayerRows[32] = {
    ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
    ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
};
glm::vec3 gGravity{0.0f, -9.81f, 0.0f};
}  // namespace

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                      uint32_t layerMask, QueryTriggers triggers) {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w && w->Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, uint32_t layerMask,
                      QueryTriggers triggers) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

int Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<RaycastHit>& hits,
                        float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
  // Cleared before the world is looked up, so no old hits survive when there is none.
  hits.clear();
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->RaycastAll(origin, direction, hits, maxDistance, layerMask, triggers) : 0;
}

void Physics::SetLayerCollision(int a, int b, bool collide) {
  // Wraps out-of-range layers, keeping index and shift valid: 33 becomes 1.
  a &= 31;
  b &= 31;
  if (collide) {
    // Both rows change together, so reading either one gives the same answer.
    gLayerRows[a] |= 1u << b;
    gLayerRows[b] |= 1u << a;
  } else {
    gLayerRows[a] &= ~(1u << b);
    gLayerRows[b] &= ~(1u << a);
  }
}

bool Physics::GetLayerCollision(int a, int b) { return (gLayerRows[a & 31] >> (b & 31)) & 1u; }

uint32_t Physics::LayerCollisionMask(int layer) { return gLayerRows[layer & 31]; }

glm::vec3 Physics::Gravity() { return gGravity; }

void Physics::SetGravity(const glm::vec3& g) {
  gGravity = g;
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->ApplyGravity();
}

void Physics::SyncTransforms() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->SyncTransforms();
}

void Physics::ResetSettings() {
  for (uint32_t& row : gLayerRows) row = ~0u;
  // Goes through SetGravity so a live world is reset too.
  SetGravity({0.0f, -9.81f, 0.0f});
}

}  // namespace hw
