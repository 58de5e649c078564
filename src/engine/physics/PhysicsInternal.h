#pragma once
// Inside the physics module only: the Bullet side of a body. Game code never includes this.
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hw {
class Collider;
class GameObject;
class Rigidbody;
class CharacterMover;
}  // namespace hw

namespace hw::physics_detail {

enum class Kind : uint8_t { Static, Kinematic, Dynamic };

// A kinematic body reads its pose from here when the world steps, so Bullet derives its
// velocity from the move.
struct TargetMotionState : btMotionState {
  btTransform target = btTransform::getIdentity();
  void getWorldTransform(btTransform& t) const override { t = target; }
  void setWorldTransform(const btTransform&) override {}
};

struct Body {
  Kind kind = Kind::Static;
  bool trigger = false;
  bool moving = false;         // counts as the moving side of a trigger pair
  CharacterMover* mover = nullptr;
  GameObject* owner = nullptr;         // the object whose transform the body follows or writes
  Rigidbody* rigidbody = nullptr;      // the rigid body that owns it or that it is attached to
  bool ownedByRigidbody = false;       // built from the colliders of rigidbody's own object
  std::vector<Collider*> colliders;    // compound child order; one entry for a simple body
  std::unique_ptr<btCollisionShape> shape;
  std::vector<std::unique_ptr<btCollisionShape>> parts;  // compound children and wrapped shapes
  std::unique_ptr<btTriangleIndexVertexArray> meshData;
  std::vector<float> meshVertices;
  std::vector<int> meshIndices;
  TargetMotionState motion;
  std::unique_ptr<btRigidBody> object;
  uint32_t syncedVersion = 0;
  glm::vec3 builtScale{1.0f};
  glm::vec3 eventVelocity{0.0f};  // the velocity collisions report for this step
  bool inWorld = false;

  Collider* ColliderAt(int index) const {
    if (colliders.size() == 1 || index < 0 || size_t(index) >= colliders.size()) return colliders.front();
    return colliders[size_t(index)];
  }
};

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(float(v.x()), float(v.y()), float(v.z())); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) {
  return glm::quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
}

}  // namespace hw::physics_detail
