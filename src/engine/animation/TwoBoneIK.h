#pragma once
// Analytic two-bone reach (shoulder, elbow, wrist) in world space, for hands on held items.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hw {

class Transform;

namespace TwoBoneIK {

// The shortest rotation taking direction `from` onto direction `to` (both non-zero).
glm::quat FromTo(const glm::vec3& from, const glm::vec3& to);

// Turns upper and lower so that end reaches mix(animated end, target, positionWeight); a
// target out of reach stretches the limb straight towards it. The bend keeps the current
// elbow side, or takes `pole` (a world direction) when the limb is straight. The end then
// turns towards targetRotation by rotationWeight.
void Solve(Transform* upper, Transform* lower, Transform* end, const glm::vec3& target, float positionWeight,
           const glm::quat& targetRotation, float rotationWeight, const glm::vec3& pole);

}  // namespace TwoBoneIK
}  // namespace hw
