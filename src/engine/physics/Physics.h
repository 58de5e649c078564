#pragma once
// The physics queries and settings the game calls: ray casts against a layer mask, the
// layer collision matrix and the world's gravity. The simulation itself is PhysicsWorld,
// an engine module; these calls find it through a cached pointer.
//
// Queries see the colliders as of the last sync: every physics step, the start of every
// frame's update, every CharacterMover::Move and any Physics::SyncTransforms() call.
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Ray.h"

namespace hw {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// What a collision delivers to OnCollisionEnter, seen from the receiving object: `collider`,
// `gameObject` and `rigidbody` are the other side's.
struct Collision {
  glm::vec3 relativeVelocity{0.0f};  // the other's velocity minus the receiver's, before the impact
  glm::vec3 point{0.0f};             // the deepest contact point, world space
  glm::vec3 normal{0.0f};            // unit, from the other collider towards the receiver
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;
  Rigidbody* rigidbody = nullptr;  // null when the other side has none
};

struct RaycastHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's attached rigid body, if any
};

enum class QueryTriggers { Ignore, Collide };

enum class ForceMode {
  Force,           // newtons, over the next physics step
  Acceleration,    // m/s², over the next step, mass ignored
  Impulse,         // N·s, a change of momentum at once
  VelocityChange,  // m/s at once, mass ignored
};

class Physics {
 public:
  static constexpr uint32_t AllLayers = 0xFFFFFFFFu;
  static constexpr float Infinity = std::numeric_limits<float>::infinity();
  static constexpr uint32_t Layer(int layer) { return 1u << uint32_t(layer & 31); }

  // The closest hit along the ray within maxDistance, against colliders whose object's layer
  // is in layerMask. Triggers are skipped unless asked for. The direction need not be unit.
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                      float maxDistance = Infinity, uint32_t layerMask = AllLayers,
                      QueryTriggers triggers = QueryTriggers::Ignore);
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance = Infinity,
                      uint32_t layerMask = AllLayers, QueryTriggers triggers = QueryTriggers::Ignore);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
                      uint32_t layerMask = AllLayers, QueryTriggers triggers = QueryTriggers::Ignore) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
  }
  // Every hit along the ray, nearest first; returns their count. `hits` is cleared first.
  static int RaycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<RaycastHit>& hits,
                        float maxDistance = Infinity, uint32_t layerMask = AllLayers,
                        QueryTriggers triggers = QueryTriggers::Ignore);

  // The collision matrix: whether objects on layers a and b touch (and raise triggers).
  // Every pair collides until told otherwise. Symmetric.
  static void SetLayerCollision(int a, int b, bool collide);
  static bool GetLayerCollision(int a, int b);
  static void IgnoreLayerCollision(int a, int b, bool ignore = true) { SetLayerCollision(a, b, !ignore); }
  // The layers that a collider on `layer` touches.
  static uint32_t LayerCollisionMask(int layer);

  static glm::vec3 Gravity();
  static void SetGravity(const glm::vec3& g);

  // Pushes every changed transform into the physics world now.
  static void SyncTransforms();

  // Back to every layer colliding and the default gravity (tests).
  static void ResetSettings();
};

}  // namespace hw
