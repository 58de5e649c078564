#include "engine/input/LookController.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/scene/Transform.h"
#include "engine/tasks/Time.h"

namespace hw {

namespace {

// The camera target only ever turns about its local X axis, so its pitch is the angle of
// that one rotation.
float PitchOf(const glm::quat& q) {
  float w = q.w, x = q.x;
  if (w < 0.0f) {
    w = -w;
    x = -x;
  }
  return glm::degrees(2.0f * std::atan2(x, w));
}

glm::quat PitchRotation(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0)); }

}  // namespace

void LookController::Init(Transform* body, Transform* camera) {
  body_ = body;
  camera_ = camera;
  bodyTarget_ = body ? body->LocalRotation() : glm::quat(1, 0, 0, 0);
  cameraTarget_ = camera ? camera->LocalRotation() : glm::quat(1, 0, 0, 0);
}

void LookController::LookUpdate() { LookUpdate(Input::LookDelta()); }

void LookController::LookUpdate(glm::vec2 delta) {
  delta *= sensitivity;
  // A positive Y angle turns right seen from above; looking up is a negative X angle.
  bodyTarget_ = glm::normalize(bodyTarget_ * glm::angleAxis(glm::radians(delta.x), glm::vec3(0, 1, 0)));
  cameraTarget_ = glm::normalize(cameraTarget_ * PitchRotation(-delta.y));
  if (clampPitch) cameraTarget_ = PitchRotation(std::clamp(PitchOf(cameraTarget_), minPitch, maxPitch));

  if (smooth) {
    float t = std::clamp(smoothTime * Time::unscaledDeltaTime, 0.0f, 1.0f);
    if (body_) body_->SetLocalRotation(glm::slerp(body_->LocalRotation(), bodyTarget_, t));
    if (camera_) camera_->SetLocalRotation(glm::slerp(camera_->LocalRotation(), cameraTarget_, t));
  } else {
    if (body_) body_->SetLocalRotation(bodyTarget_);
    if (camera_) camera_->SetLocalRotation(cameraTarget_);
  }
}

void LookController::ResetTo(const glm::quat& bodyRotation) {
  if (body_) {
    body_->SetRotation(bodyRotation);
    bodyTarget_ = body_->LocalRotation();
  } else {
    bodyTarget_ = bodyRotation;
  }
  cameraTarget_ = glm::quat(1, 0, 0, 0);
  if (camera_) camera_->SetLocalRotation(cameraTarget_);
}

float LookController::Pitch() const { return PitchOf(cameraTarget_); }

}  // namespace hw
