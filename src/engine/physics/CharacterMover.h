#pragma once
// The character controller: an upright capsule moved by a vector. It slides along walls,
// climbs steps up to stepOffset, walks slopes up to slopeLimit and never passes through
// geometry (every move is swept). It moves its object's transform; when the transform is
// moved from outside (a teleport, or a parent such as a lift cabin or a car moving) the
// capsule follows it before the next move, so a mover parented to a moving object rides
// along. It is a collider too: rays hit it and triggers see it enter.
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/physics/Collider.h"

namespace hw {

enum CollisionFlags : uint32_t {
  CollidedNone = 0,
  CollidedSides = 1,
  CollidedAbove = 2,
  CollidedBelow = 4,
};

class CharacterMover : public Collider {
 public:
  // Authored; read on every move. `center` (from Collider) is local to the object and turns
  // with it; the capsule itself always stands upright.
  float height = 2.0f;       // total, caps included
  float radius = 0.5f;
  float stepOffset = 0.3f;   // the highest step climbed without jumping
  float slopeLimit = 45.0f;  // degrees; steeper ground is a wall
  float skinWidth = 0.02f;   // the gap kept to surfaces

  // Moves by `motion` (metres, world space); returns what was touched on the way.
  uint32_t Move(const glm::vec3& motion);

  bool IsGrounded() const { return grounded_; }
  // The velocity of the last move: the distance actually travelled over its time step.
  glm::vec3 Velocity() const { return velocity_; }
  uint32_t Flags() const { return flags_; }
  // The capsule's centre in world space.
  glm::vec3 WorldCenter() const;

  Bounds GetBounds() const override;
  void AppendWorldTriangles(std::vector<glm::vec3>& v, std::vector<uint32_t>& i) const override;

 protected:
  Bounds LocalBounds() const override;
  // The capsule is resized in place on the next move; its trigger flag is ignored.
  bool ShapeWatched() const override { return false; }

 private:
  friend class PhysicsWorld;
  bool grounded_ = false;
  glm::vec3 velocity_{0.0f};
  uint32_t flags_ = CollidedNone;
};

}  // namespace hw
