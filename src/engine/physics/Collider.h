#pragma once
// Colliders: the shapes scene objects collide, trigger and get hit by rays with. A collider
// uses its object's layer. It joins the physics world when enabled and leaves it when
// disabled or destroyed; leaving delivers the trigger exits it still owes. (One freed without
// OnDisable, when its object goes without hooks, leaves quietly, with no events.)
//
// A collider belongs to the Rigidbody on its own object when there is one (a dynamic or
// kinematic body made of all that object's solid colliders). Otherwise it is static and
// follows its transform; with a Rigidbody or a CharacterMover on an ancestor it follows its
// transform as a kinematic part of that body. Shape fields changed after enabling (size,
// radius, isTrigger...) take effect at the next physics step or frame, or at once on Refresh().
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Mesh.h"  // Bounds
#include "engine/scene/Component.h"

namespace hw {

class Rigidbody;
class PhysicsWorld;
namespace physics_detail {
struct Body;
}

class Collider : public Component {
  // Declared ahead of the fields below so that those sit next to each shape's own: the
  // sync's compare of a box then reads one stretch of memory.
  friend class PhysicsWorld;
  physics_detail::Body* body_ = nullptr;
  uint32_t serial_ = 0;       // registration order; orders pairs deterministically
  uint32_t watchSlot_ = ~0u;  // its place in the world's list of watched shapes
  bool registered_ = false;

 public:
  ~Collider() override;
  bool isTrigger = false;
  glm::vec3 center{0.0f};  // local offset of the shape from the object's origin

  // The axis-aligned world box around the shape, computed from the current transform.
  virtual Bounds GetBounds() const;
  // The shape as world-space triangles, appended (navigation baking).
  virtual void AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<uint32_t>& indices) const = 0;

  // The rigid body this collider moves with: its own object's, else the nearest ancestor's.
  Rigidbody* AttachedRigidbody() const;
  // Rebuilds the shape from its fields now (after changing size, radius, isTrigger...).
  void Refresh();

  // Whether the physics world holds it now (enabled, on an active object, with a world).
  bool IsRegistered() const { return registered_; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // Local-space bounds of the shape, before the object's transform.
  virtual Bounds LocalBounds() const = 0;

  // The fields the shape is built from. They are plain fields, written in place, so each
  // sync compares them with the ones the body was built from (kept by the world, beside the
  // other watched colliders'); a difference means a rebuild.
  struct ShapeFields {
    glm::vec3 center{0.0f};
    glm::vec3 size{0.0f};
    float radius = 0.0f;
    float height = 0.0f;
    int32_t direction = 0;
    uint32_t meshVersion = 0;
    uint32_t flags = 0;  // trigger, convex
  };
  // The base fills the centre and the trigger flag; each shape adds its own.
  virtual void ReadShape(ShapeFields& f) const;
  // Whether the fields still read as `built` (bit for bit, so a NaN never reads as changed).
  // Compared field by field: filling a ShapeFields to compare it costs several times more.
  // (The world compares boxes, spheres and capsules itself, without the virtual call: a new
  // shape needs only these two.)
  virtual bool SameShape(const ShapeFields& built) const;
  static bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
  static bool Same(const glm::vec3& a, const glm::vec3& b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }
  // Whether a sync compares the fields at all (a character resizes its capsule on each move).
  virtual bool ShapeWatched() const { return true; }
};

class BoxCollider : public Collider {
 public:
  glm::vec3 size{1.0f};
  void AppendWorldTriangles(std::vector<glm::vec3>& v, std::vector<uint32_t>& i) const override;

 protected:
  Bounds LocalBounds() const override;
  void ReadShape(ShapeFields& f) const override;
  bool SameShape(const ShapeFields& built) const override;
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  void AppendWorldTriangles(std::vector<glm::vec3>& v, std::vector<uint32_t>& i) const override;

 protected:
  Bounds LocalBounds() const override;
  void ReadShape(ShapeFields& f) const override;
  bool SameShape(const ShapeFields& built) const override;
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;  // total, caps included
  int direction = 1;    // axis: 0 = X, 1 = Y, 2 = Z
  void AppendWorldTriangles(std::vector<glm::vec3>& v, std::vector<uint32_t>& i) const override;

 protected:
  Bounds LocalBounds() const override;
  void ReadShape(ShapeFields& f) const override;
  bool SameShape(const ShapeFields& built) const override;
};

// A triangle mesh in the object's local space. Static (no Rigidbody) it collides as the exact
// mesh; on a rigid body, or with `convex` set, as the convex hull of its points.
class MeshCollider : public Collider {
 public:
  bool convex = false;

  // Where a mesh collider without triangles of its own takes them from when it is enabled
  // (by default, the mesh its MeshRenderer draws). Returns false for none.
  using TriangleSource = std::function<bool(const GameObject& owner, std::vector<glm::vec3>& vertices,
                                            std::vector<uint32_t>& indices)>;
  static void SetTriangleSource(TriangleSource source);

  // Sets the mesh; takes effect at once when enabled.
  void SetTriangles(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices);
  const std::vector<glm::vec3>& Vertices() const { return vertices_; }
  const std::vector<uint32_t>& Indices() const { return indices_; }
  bool HasTriangles() const { return !indices_.empty(); }

  void OnEnable() override;
  void AppendWorldTriangles(std::vector<glm::vec3>& v, std::vector<uint32_t>& i) const override;

 protected:
  Bounds LocalBounds() const override;
  void ReadShape(ShapeFields& f) const override;
  bool SameShape(const ShapeFields& built) const override;

 private:
  std::vector<glm::vec3> vertices_;
  std::vector<uint32_t> indices_;
  uint32_t meshVersion_ = 0;
};

}  // namespace hw
