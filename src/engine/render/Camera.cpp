/*
 * Maps between world space and the pixels of a camera's target, and picks the main camera from a
 * shared list of enabled ones. PixelRect is the base: the aspect ratio, and through it the
 * projection, comes from it, as do the offsets and scales of the point conversions. Matrices and
 * rectangles are computed afresh on each call, so a changed field, pose or target size shows at
 * once.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"

namespace hw {

HW_COMPONENT(Camera) {
  t.Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClip", &Camera::nearClip)
      .Field("farClip", &Camera::farClip)
      .Field("depth", &Camera::depth)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("clearColor", &Camera::clearColor)
      .Field("rect", &Camera::rect)
      .Field("cullingMask", &Camera::cullingMask);
}

const std::vector<Camera*>& Camera::All() { return all_.Items(); }

// Numbers start at 1 and keep rising, so an earlier camera always has the lower one.
Camera::Camera() : creationOrder_(++made_) {}

Camera::~Camera() = default;

void Camera::OnEnable() { all_.Add(this, slot_); }
void Camera::OnDisable() { all_.Remove(slot_); }

Camera* Camera::Main() {
  Camera *tagged = nullptr, *first = nullptr;
  // The list has no set order, so creation numbers decide: with an untagged camera 1 and tagged
  // cameras 3 and 5, the result is 3.
  for (Camera* c : all_) {
    if (!c->IsActiveAndEnabled()) continue;
    if (c->gameObject->CompareTag("MainCamera") && (!tagged || c->creationOrder_ < tagged->creationOrder_)) tagged = c;
    if (!first || c->creationOrder_ < first->creationOrder_) first = c;
  }
  return tagged ? tagged : first;
}

glm::vec4 Camera::PixelRect() const {
  float w = targetTexture ? float(targetTexture->width) : float(Screen::width);
  float h = targetTexture ? float(targetTexture->height) : float(Screen::height);
  // The one-pixel minimum keeps later divisions by width and height away from zero.
  return {rect.x * w, rect.y * h, std::max(rect.z * w, 1.0f), std::max(rect.w * h, 1.0f)};
}

float Camera::Aspect() const {
  glm::vec4 r = PixelRect();
  return r.z / r.w;
}

glm::mat4 Camera::ViewMatrix() const {
  // The view is the inverse of the camera's unscaled pose; both are left-handed with +Z ahead.
  glm::mat4 pose = glm::translate(glm::mat4(1.0f), transform->Position()) * glm::mat4_cast(transform->Rotation());
  return glm::inverse(pose);
}

glm::mat4 Camera::ProjectionMatrix() const {
  float n = std::max(nearClip, 1e-4f);
  // Keeps far beyond near, as equal planes would divide by zero: near 0.1 with far 0.05 gives a
  // far of 0.1001.
  float f = std::max(farClip, n * 1.001f);
  return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), Aspect(), n, f);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  glm::vec4 view = ViewMatrix() * glm::vec4(world, 1.0f);
  glm::vec4 clip = ProjectionMatrix() * view;
  // A point level with the camera has a clip w of 0, which can't be divided by.
  float w = std::abs(clip.w) < 1e-8f ? 1e-8f : clip.w;
  glm::vec2 ndc(clip.x / w, clip.y / w);
  glm::vec4 r = PixelRect();
  // Y flips because NDC grows upwards and pixels downwards: ndc.y = 1 lands on the rect's top
  // edge.
  return {r.x + (ndc.x * 0.5f + 0.5f) * r.z, r.y + (0.5f - ndc.y * 0.5f) * r.w, view.z};
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
  glm::vec3 s = WorldToScreenPoint(world);
  glm::vec4 r = PixelRect();
  return {(s.x - r.x) / r.z, (s.y - r.y) / r.w, s.z};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  glm::vec4 r = PixelRect();
  float nx = (screen.x - r.x) / r.z * 2.0f - 1.0f;
  float ny = 1.0f - (screen.y - r.y) / r.w * 2.0f;
  // Uses the same clamp as ProjectionMatrix, so the two conversions stay inverses. At 60 degrees
  // tanHalf is about 0.577, so the top edge at depth 10 lies 5.77 above the axis.
  float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)) * 0.5f);
  glm::vec3 local(nx * tanHalf * Aspect() * screen.z, ny * tanHalf * screen.z, screen.z);
  return transform->Position() + transform->Rotation() * local;
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
  // The ray starts on the near plane, not at the camera; the second point, one unit deeper on the
  // same pixel, gives the direction.
  glm::vec3 nearPoint = ScreenToWorldPoint({screen, std::max(nearClip, 1e-4f)});
  glm::vec3 farPoint = ScreenToWorldPoint({screen, 1.0f + std::max(nearClip, 1e-4f)});
  Ray ray;
  ray.origin = nearPoint;
  ray.direction = glm::normalize(farPoint - nearPoint);
  return ray;
}

}  // namespace hw
