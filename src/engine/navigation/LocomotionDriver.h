#pragma once
// A standard character component: turns a move vector (world space, length up to 1) into
// turning on the spot or while walking, root-motion walking and the animator floats "Forward"
// and "Turn". Pair it with a NavMeshAgent whose updatePosition and updateRotation are off and
// call Move(agent->DesiredVelocity() normalised * factor) every frame: the agent plans, this
// moves.
//
// The walking speed is the ground speed of the animator's own walk cycle for the current
// "Forward" value, so the feet stay planted: the figure never glides faster than it steps.
//
//   component LocomotionDriver { movingTurnSpeed 360 stationaryTurnSpeed 180 figureScale 1 }
#include <glm/glm.hpp>

#include "engine/scene/Component.h"

namespace hw {

class Animator;
class NavMeshAgent;

class LocomotionDriver : public Component {
 public:
  // Authored.
  float movingTurnSpeed = 360.0f;     // degrees per second at full forward
  float stationaryTurnSpeed = 180.0f; // degrees per second turning on the spot
  float moveSpeedMultiplier = 1.0f;   // scales the cycle's ground speed
  float animSpeedMultiplier = 1.0f;   // scales the animator's playback (raise both together)
  float figureScale = 1.0f;           // the figure's size against the reference figure (legs 0.82 m)
  float forwardDampTime = 0.1f;       // seconds, smoothing of "Forward"
  float turnDampTime = 0.1f;
  bool snapToNavMesh = true;          // keep the feet on the navigation mesh

  // One frame of movement along `move` (world space; longer than 1 is shortened).
  void Move(const glm::vec3& move, bool crouch = false, bool jump = false);

  // Ground speed (m/s) of the humanoid walk cycle at forward value `forward`, for a figure
  // of `scale`: stride length × step rate ÷ the stance share of the cycle.
  static float CycleGroundSpeed(float forward, float scale = 1.0f);

  float ForwardAmount() const { return forwardAmount_; }
  float TurnAmount() const { return turnAmount_; }
  // Metres per second moved by the last Move.
  float LastSpeed() const { return lastSpeed_; }

  void OnCreate() override;

 private:
  Animator* animator_ = nullptr;
  NavMeshAgent* agent_ = nullptr;
  float forwardAmount_ = 0.0f;  // smoothed, as the animator is given it
  float turnAmount_ = 0.0f;
  float lastSpeed_ = 0.0f;
};

}  // namespace hw
