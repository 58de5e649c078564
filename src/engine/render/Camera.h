#pragma once
// A view into the scene. Every active, enabled camera draws each frame, in order of depth
// (lowest first), into its rect of the screen or into its target texture.
//
// Screen points are in pixels of the camera's target with the origin at the TOP-LEFT corner,
// y growing downwards (the same space as touches, the mouse and Draw2D).
// The view is left-handed like the scene: +X right, +Y up, +Z forward.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Ray.h"
#include "engine/scene/Component.h"
#include "engine/scene/InstanceList.h"

namespace hw {

struct GpuTarget;  // the renderer's framebuffer; opaque here

// An offscreen colour target a camera can draw into; Draw2D can show it by textureId.
struct RenderTexture {
  RenderTexture(int w, int h) : width(w), height(h) {}
  int width;
  int height;
  uint32_t textureId = 0;  // a Draw2D texture id once the renderer created it
  mutable std::shared_ptr<GpuTarget> gpu;
};

class Camera : public Component {
 public:
  Camera();
  ~Camera() override;

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.1f;
  float farClip = 1000.0f;
  float depth = 0.0f;
  glm::vec4 backgroundColor{0.08f, 0.09f, 0.11f, 1.0f};
  bool clearColor = true;             // false: draw over what earlier cameras drew (depth is still cleared)
  glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};  // normalised x, y (from the top-left), width, height
  uint32_t cullingMask = 0xffffffffu;      // object layers it draws
  std::shared_ptr<RenderTexture> targetTexture;  // null: the screen

  // Size in pixels of what it draws into (its rect of the screen, or its texture).
  glm::vec4 PixelRect() const;  // x, y (top-left), width, height
  float Aspect() const;
  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix() const;
  glm::mat4 ViewProjectionMatrix() const { return ProjectionMatrix() * ViewMatrix(); }

  // x, y in pixels (top-left origin, of the target, rect offset included); z is the distance
  // in front of the camera along its forward axis, negative for points behind it.
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  // The inverse: z is the distance along forward.
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  // From the camera's position through a screen pixel.
  Ray ScreenPointToRay(const glm::vec2& screen) const;
  // Screen point to the camera's normalised rect (0..1, top-left origin) and back.
  glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;

  // The enabled, active camera tagged "MainCamera", else the first enabled, active one (the
  // earliest made, of each kind).
  static Camera* Main();
  // The enabled cameras on active objects (an InstanceList: in it from OnEnable to
  // OnDisable, in no set order). A disabled camera is not in it and never draws.
  static const std::vector<Camera*>& All();
  // Cameras of equal depth draw in the order they were made.
  uint64_t CreationOrder() const { return creationOrder_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  static inline InstanceList<Camera> all_;
  static inline uint64_t made_ = 0;
  InstanceSlot slot_;
  uint64_t creationOrder_ = 0;
};

}  // namespace hw
