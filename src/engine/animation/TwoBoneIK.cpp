/*
 * Bends a two-part limb so that its end meets a target, using the triangle of the two bone lengths
 * and the distance to the goal. Solve turns the upper bone first, then the lower one from its new
 * position, and last the end.
 */
#include "engine/animation/TwoBoneIK.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Transform.h"

namespace hw::TwoBoneIK {

glm::quat FromTo(const glm::vec3& from, const glm::vec3& to) {
  const glm::vec3 u = glm::normalize(from), v = glm::normalize(to);
  const float d = glm::dot(u, v);
  // Opposite directions have no single shortest turn and make the sum below vanish, so any axis
  // across u serves for a half turn.
  if (d < -0.99999f) {
    glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), u);
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(glm::vec3(0, 1, 0), u);
    return glm::angleAxis(3.14159265358979f, glm::normalize(axis));
  }
  // Adding 1 to the dot product halves the angle: for directions at 90 degrees, (1, c) normalizes
  // to (0.707, 0.707c).
  const glm::vec3 c = glm::cross(u, v);
  return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

namespace {
// The part of v across the axis dir (unit).
glm::vec3 Across(const glm::vec3& v, const glm::vec3& dir) { return v - dir * glm::dot(v, dir); }
}  // namespace

void Solve(Transform* upper, Transform* lower, Transform* end, const glm::vec3& target, float positionWeight,
           const glm::quat& targetRotation, float rotationWeight, const glm::vec3& pole) {
  if (!upper || !lower || !end) return;
  positionWeight = std::clamp(positionWeight, 0.0f, 1.0f);
  rotationWeight = std::clamp(rotationWeight, 0.0f, 1.0f);
  if (positionWeight > 0.0f) {
    const glm::vec3 a = upper->Position(), b = lower->Position(), c = end->Position();
    const float l1 = glm::length(b - a), l2 = glm::length(c - b);
    const glm::vec3 goal = glm::mix(c, target, positionWeight);
    glm::vec3 toGoal = goal - a;
    float dist = glm::length(toGoal);
    if (l1 > 1e-5f && l2 > 1e-5f && dist > 1e-5f) {
      const glm::vec3 dir = toGoal / dist;
      // Keeps the triangle closable: bones of 0.3 and 0.25 limit the distance to about 0.0501 to
      // 0.5499.
      dist = std::clamp(dist, std::abs(l1 - l2) + 1e-4f, (l1 + l2) * 0.9999f);
      // Keep the elbow on the side it already bends to; a straight limb uses the pole.
      glm::vec3 bend = Across(b - a, dir);
      if (glm::dot(bend, bend) < 1e-6f * l1 * l1) bend = Across(pole, dir);
      if (glm::dot(bend, bend) < 1e-12f) bend = Across(glm::vec3(0, -1, 0), dir);
      if (glm::dot(bend, bend) < 1e-12f) bend = Across(glm::vec3(0, 0, -1), dir);
      bend = glm::normalize(bend);
      // Law of cosines for the angle at the shoulder: with both bones and the distance at 1, cosA
      // is 0.5, or 60 degrees.
      const float cosA = std::clamp((l1 * l1 + dist * dist - l2 * l2) / (2.0f * l1 * dist), -1.0f, 1.0f);
      const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
      const glm::vec3 elbow = a + dir * (l1 * cosA) + bend * (l1 * sinA);
      upper->SetRotation(glm::normalize(FromTo(b - a, elbow - a) * upper->Rotation()));
      // Turning upper has moved the joints below it, so their positions are read again.
      const glm::vec3 b2 = lower->Position(), c2 = end->Position();
      const glm::vec3 reach = a + dir * dist;
      if (glm::length(c2 - b2) > 1e-6f && glm::length(reach - b2) > 1e-6f)
        lower->SetRotation(glm::normalize(FromTo(c2 - b2, reach - b2) * lower->Rotation()));
    }
  }
  if (rotationWeight > 0.0f) end->SetRotation(glm::normalize(glm::slerp(end->Rotation(), targetRotation, rotationWeight)));
}

}  // namespace hw::TwoBoneIK
