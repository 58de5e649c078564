#pragma once
// Triangle meshes on the CPU: the primitives scene objects are built from, and meshes merged
// from several of them (static batching, articulated figures). The renderer uploads a mesh
// on first use and again whenever its version changes.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace hw {

enum class PrimitiveShape { Box, Plane, Sphere, Capsule, Cylinder };

// An axis-aligned box. An empty box (min > max) grows to the first point it takes.
struct Bounds {
  glm::vec3 min{1e30f};
  glm::vec3 max{-1e30f};

  bool Empty() const { return min.x > max.x; }
  glm::vec3 Center() const { return (min + max) * 0.5f; }
  glm::vec3 Size() const { return Empty() ? glm::vec3(0) : max - min; }
  glm::vec3 Extents() const { return Size() * 0.5f; }
  void Encapsulate(const glm::vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  void Encapsulate(const Bounds& b) {
    if (!b.Empty()) {
      Encapsulate(b.min);
      Encapsulate(b.max);
    }
  }
  bool Contains(const glm::vec3& p) const {
    return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
  }
  // The box around this one's eight corners after a transform.
  Bounds Transformed(const glm::mat4& m) const;
};

struct GpuMesh;  // the renderer's upload; opaque here

struct Mesh {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  // Optional, one per vertex: multiplies the material's colour (merged meshes of many looks).
  std::vector<glm::vec4> colors;
  // Triangles wound so that cross(b - a, c - a) points outwards, which in our left-handed
  // space is clockwise as seen from outside.
  std::vector<uint32_t> indices;
  Bounds bounds;

  // A primitive centred on the origin that fills a box of `size` (full extents, metres):
  //  Box      - the box itself;
  //  Plane    - size.x by size.z in the XZ plane, facing +Y (size.y is ignored);
  //  Sphere   - an ellipsoid of diameters size.x, size.y, size.z;
  //  Capsule  - along Y, total height size.y, radius min(size.x, size.z) / 2;
  //  Cylinder - along Y, height size.y, elliptic section size.x by size.z.
  // Primitives of the same shape and size are shared; do not edit the returned mesh in place
  // (copy it first: `auto m = std::make_shared<Mesh>(*Mesh::Primitive(...))`).
  static std::shared_ptr<Mesh> Primitive(PrimitiveShape shape, glm::vec3 size);
  // An unshared, editable primitive.
  static Mesh MakePrimitive(PrimitiveShape shape, glm::vec3 size);

  // Appends another mesh with its points moved by `transform` (normals by its inverse transpose).
  void Append(const Mesh& other, const glm::mat4& transform);
  // One mesh from several parts, each with its own transform.
  static std::shared_ptr<Mesh> Merge(const std::vector<std::pair<const Mesh*, glm::mat4>>& parts);

  void RecalculateBounds();
  void Clear();
  size_t VertexCount() const { return positions.size(); }
  size_t TriangleCount() const { return indices.size() / 3; }

  // Bump after editing the arrays so the renderer uploads the mesh again.
  void MarkChanged() { ++version; }
  uint32_t version = 1;
  mutable std::shared_ptr<GpuMesh> gpu;  // set by the renderer
};

}  // namespace hw
