/*
 * Turns a wanted world-space move into heading, position and animation. Move splits the request
 * into a forward and a turn amount, damps both, yaws the transform, then steps it along its new
 * heading. The step length comes from CycleGroundSpeed, fed with the same damped forward amount
 * that goes to the animator as Forward, so feet and ground speed stay matched. OnCreate must run
 * first to find the animator and agent; without an animator the figure still turns and moves.
 */
#include "engine/navigation/LocomotionDriver.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Animator.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "engine/tasks/Time.h"

namespace hw {

HW_COMPONENT(LocomotionDriver) {
  t.Field("movingTurnSpeed", &LocomotionDriver::movingTurnSpeed)
      .Field("stationaryTurnSpeed", &LocomotionDriver::stationaryTurnSpeed)
      .Field("moveSpeedMultiplier", &LocomotionDriver::moveSpeedMultiplier)
      .Field("animSpeedMultiplier", &LocomotionDriver::animSpeedMultiplier)
      .Field("figureScale", &LocomotionDriver::figureScale)
      .Field("forwardDampTime", &LocomotionDriver::forwardDampTime)
      .Field("turnDampTime", &LocomotionDriver::turnDampTime)
      .Field("snapToNavMesh", &LocomotionDriver::snapToNavMesh)
      .ExposeGetter("forwardAmount", [](const LocomotionDriver& d) { return d.ForwardAmount(); })
      .ExposeGetter("lastSpeed", [](const LocomotionDriver& d) { return d.LastSpeed(); })
      .ExposeGetter("enabled", [](const LocomotionDriver& d) { return d.Enabled(); });
}

namespace {
constexpr uint32_t kForward = Animator::ParamId("Forward");
constexpr uint32_t kTurn = Animator::ParamId("Turn");

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
// Smoothstep from 0 at a to 1 at b; a and b must differ, as their difference is the divisor.
float Smooth(float a, float b, float x) {
  const float t = Clamp01((x - a) / (b - a));
  return t * t * (3.0f - 2.0f * t);
}
// Exponential approach with a time constant, independent of frame time.
float Damp(float from, float to, float time, float dt) {
  // Also keeps the division below away from zero.
  if (time <= 0.0f) return to;
  return to + (from - to) * std::exp(-dt / time);
}
}  // namespace

float LocomotionDriver::CycleGroundSpeed(float forward, float scale) {
  // Mirrors the animator's humanoid cycle: the planted foot moves back one stride during the
  // stance share of each cycle.
  const float m = std::min(std::abs(forward), 1.5f);
  if (m <= 0.002f) return 0.0f;
  const float freq = (0.55f + 0.95f * m) * Clamp01(m / 0.05f);
  const float stride = scale * m * (0.62f + 0.25f * std::min(m, 1.0f));
  const float stance = 0.58f - 0.13f * Smooth(0.55f, 0.95f, m);
  // With forward 1 and scale 1, freq is 1.5, stride 0.87 and stance 0.45, giving a speed of 2.9.
  return stride * freq / stance;
}

void LocomotionDriver::OnCreate() {
  animator_ = GetComponent<Animator>();
  if (!animator_) animator_ = GetComponentInChildren<Animator>(true);
  agent_ = GetComponent<NavMeshAgent>();
}

void LocomotionDriver::Move(const glm::vec3& moveWorld, bool /*crouch*/, bool /*jump*/) {
  const float dt = float(Time::deltaTime);
  glm::vec3 move = moveWorld;
  move.y = 0.0f;
  const float len = glm::length(move);
  // Only longer moves are shortened, so a length below 1 still asks for a slower walk.
  if (len > 1.0f) move /= len;

  // Into the figure's own frame: turn towards the move, walk forward only what lies ahead.
  const glm::vec3 fwd = transform->Forward();
  const glm::vec3 right = transform->Right();
  // The tiny offset keeps normalize from dividing by zero when the figure faces straight up or
  // down.
  const float localZ = glm::dot(move, glm::normalize(glm::vec3(fwd.x, 0.0f, fwd.z) + glm::vec3(0, 0, 1e-9f)));
  const float localX = glm::dot(move, glm::normalize(glm::vec3(right.x, 0.0f, right.z) + glm::vec3(1e-9f, 0, 0)));
  // Radians, positive to the right. A move directly to the right gives about 1.57 with forward 0,
  // so the figure starts by turning rather than walking.
  const float turn = (std::abs(localX) + std::abs(localZ)) > 1e-5f ? std::atan2(localX, localZ) : 0.0f;
  const float forward = std::max(0.0f, localZ);

  forwardAmount_ = Damp(forwardAmount_, forward, forwardDampTime, dt);
  turnAmount_ = Damp(turnAmount_, turn, turnDampTime, dt);
  // Exponential damping only creeps towards zero, so the tail is cut off to let the figure come to
  // a full stop.
  if (forwardAmount_ < 1e-4f && forward == 0.0f) forwardAmount_ = 0.0f;

  if (dt > 0.0f) {
    const float turnSpeed = stationaryTurnSpeed + (movingTurnSpeed - stationaryTurnSpeed) * Clamp01(forwardAmount_);
    // Never overshoot the heading error in one frame.
    float yaw = glm::degrees(turn);
    // Below one radian of error the limit shrinks with it, easing the turn in. At turnSpeed 360,
    // dt 0.02 and an error of 0.5, the limit is 3.6 degrees.
    const float maxYaw = turnSpeed * dt * std::min(1.0f, std::abs(turn));
    yaw = std::clamp(yaw, -maxYaw, maxYaw);
    if (yaw != 0.0f) transform->SetRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) * transform->Rotation());
  }

  // Root motion: the ground speed of the cycle the animator plays for this Forward value.
  const float speed = CycleGroundSpeed(forwardAmount_, figureScale) * moveSpeedMultiplier;
  lastSpeed_ = 0.0f;
  if (dt > 0.0f && speed > 0.0f) {
    // Read again because the yaw above may have changed the heading.
    const glm::vec3 f = transform->Forward();
    glm::vec3 dir(f.x, 0.0f, f.z);
    const float dl = glm::length(dir);
    if (dl > 1e-6f) {
      dir /= dl;
      const glm::vec3 from = transform->Position();
      glm::vec3 to = from + dir * speed * dt;
      if (snapToNavMesh && NavMesh::HasData()) {
        NavMeshHit hit;
        // When no mesh point is found, the unsnapped position is used and the height stays as it
        // was.
        if (NavMesh::SamplePosition(to, hit, 1.0f)) to = hit.position + glm::vec3(0.0f, agent_ ? agent_->baseOffset : 0.0f, 0.0f);
      }
      transform->SetPosition(to);
      // Measured after snapping and without height, so it can differ from the requested speed.
      lastSpeed_ = glm::length(glm::vec2(to.x - from.x, to.z - from.z)) / dt;
    }
  }

  if (animator_) {
    animator_->SetFloat(kForward, forwardAmount_);
    animator_->SetFloat(kTurn, turnAmount_);
    animator_->speed = animSpeedMultiplier;
  }
}

}  // namespace hw
