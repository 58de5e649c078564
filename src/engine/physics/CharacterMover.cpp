/*
 * Moves an upright capsule, handing the work to the physics world when the mover is registered
 * there and shifting the transform directly otherwise. The bounds follow the same upright shape,
 * and the component's tunable fields are registered at the end.
 */
#include "engine/physics/CharacterMover.h"

#include <algorithm>

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/tasks/Time.h"

namespace hw {

uint32_t CharacterMover::Move(const glm::vec3& motion) {
  if (PhysicsWorld* w = PhysicsWorld::Current(); w && IsRegistered()) return w->MoveCharacter(this, motion);
  // Without a physics world nothing is in the way.
  transform->SetPosition(transform->Position() + motion);
  // A frame with no elapsed time reports zero velocity instead of dividing by zero; 0.1 m in 0.02
  // s gives 5 m/s.
  float dt = Time::deltaTime;
  velocity_ = dt > 0.0f ? motion / dt : glm::vec3(0.0f);
  grounded_ = false;
  flags_ = CollidedNone;
  return flags_;
}

glm::vec3 CharacterMover::WorldCenter() const { return transform->TransformPoint(center); }

// Replaces the base version, which would turn the box with the object, because the capsule stays
// upright. Only the centre goes through the transform; radius and height are used unscaled.
Bounds CharacterMover::GetBounds() const {
  float r = std::max(radius, 0.0f);
  // A capsule is never shorter than its two caps: height 0.5 with radius 0.5 gives a half height
  // of 0.5, a sphere.
  float half = std::max(height * 0.5f, r);
  glm::vec3 c = WorldCenter();
  Bounds b;
  b.Encapsulate(c - glm::vec3(r, half, r));
  b.Encapsulate(c + glm::vec3(r, half, r));
  return b;
}

Bounds CharacterMover::LocalBounds() const {
  float r = std::max(radius, 0.0f);
  float half = std::max(height * 0.5f, r);
  Bounds b;
  b.Encapsulate(center - glm::vec3(r, half, r));
  b.Encapsulate(center + glm::vec3(r, half, r));
  return b;
}

void CharacterMover::AppendWorldTriangles(std::vector<glm::vec3>&, std::vector<uint32_t>&) const {
  // A character is never level geometry.
}

HW_COMPONENT(CharacterMover) {
  t.Field("height", &CharacterMover::height)
      .Field("radius", &CharacterMover::radius)
      .Field("center", &CharacterMover::center)
      .Field("stepOffset", &CharacterMover::stepOffset)
      .Field("slopeLimit", &CharacterMover::slopeLimit)
      .Field("skinWidth", &CharacterMover::skinWidth)
      .ExposeGetter("isGrounded", [](const CharacterMover& m) { return m.IsGrounded(); })
      .ExposeGetter("velocity", [](const CharacterMover& m) { return m.Velocity(); });
}

}  // namespace hw
