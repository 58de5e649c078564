// Primitives fill their box, face outwards, and survive merging with transforms.
#include "engine/render/Mesh.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

using hw::Mesh;
using hw::PrimitiveShape;

// Compares axis by axis, so one call can report up to three failures and show which component is
// off; `what` tags them with the case.
void ExpectNear3(glm::vec3 a, glm::vec3 b, float eps, const char* what) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

struct ShapeCase {
  PrimitiveShape shape;
  glm::vec3 size;
  // Kept apart from `size` because a shape need not fill the box it is asked for: the plane drops
  // its height, {4, 9, 2} giving {4, 0, 2}, and the short capsule grows from {1, 0.5, 1} to {1, 1,
  // 1}.
  glm::vec3 expectedBounds;
  const char* name;
};

const ShapeCase kShapes[] = {
    {PrimitiveShape::Box, {1, 2, 3}, {1, 2, 3}, "box"},
    {PrimitiveShape::Plane, {4, 9, 2}, {4, 0, 2}, "plane"},
    {PrimitiveShape::Sphere, {2, 1, 0.5f}, {2, 1, 0.5f}, "ellipsoid"},
    {PrimitiveShape::Capsule, {0.6f, 2, 0.6f}, {0.6f, 2, 0.6f}, "capsule"},
    {PrimitiveShape::Capsule, {1, 0.5f, 1}, {1, 1, 1}, "capsule shorter than its width becomes a ball"},
    {PrimitiveShape::Cylinder, {1, 3, 2}, {1, 3, 2}, "elliptic cylinder"},
};

TEST(Mesh, PrimitivesFillTheirBoxCentredOnTheOrigin) {
  for (const auto& c : kShapes) {
    Mesh m = Mesh::MakePrimitive(c.shape, c.size);
    ASSERT_FALSE(m.indices.empty()) << c.name;
    EXPECT_EQ(m.indices.size() % 3, 0u) << c.name;
    EXPECT_EQ(m.normals.size(), m.positions.size()) << c.name;
    EXPECT_EQ(m.uvs.size(), m.positions.size()) << c.name;
    // An index equal to the vertex count is already one too many, hence strictly less.
    for (uint32_t i : m.indices) ASSERT_LT(i, m.positions.size()) << c.name;
    ExpectNear3(m.bounds.Size(), c.expectedBounds, 1e-3f, c.name);
    ExpectNear3(m.bounds.Center(), glm::vec3(0), 1e-3f, c.name);
  }
}

// Outward faces are what back-face culling keeps: a wrong winding makes a shape vanish or
// show its inside.
TEST(Mesh, EveryTriangleFacesAwayFromTheCentreAndAgreesWithItsNormals) {
  for (const auto& c : kShapes) {
    Mesh m = Mesh::MakePrimitive(c.shape, c.size);
    int faces = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], d = m.positions[m.indices[i + 2]];
      // The cross product follows the winding order, and its length is twice the triangle's area,
      // so a collapsed triangle gives nearly zero and has no direction to test.
      glm::vec3 n = glm::cross(b - a, d - a);
      if (glm::length(n) < 1e-9f) continue;  // pole slivers
      ++faces;
      glm::vec3 centroid = (a + b + d) / 3.0f;
      // On a shape centred on the origin the centroid itself points outwards. The plane lies in y
      // = 0, where the centroid is at right angles to the face normal and the dot product would be
      // 0, so +Y stands in for it.
      glm::vec3 away = c.shape == PrimitiveShape::Plane ? glm::vec3(0, 1, 0) : centroid;
      ASSERT_GT(glm::dot(n, away), 0.0f) << c.name << " triangle " << i / 3;
      glm::vec3 vn = m.normals[m.indices[i]] + m.normals[m.indices[i + 1]] + m.normals[m.indices[i + 2]];
      // The summed vertex normals give the mean shading direction. A cosine above 0.2 allows up to
      // about 78 degrees, room for smooth normals on coarse curved faces while still refusing
      // flipped ones.
      ASSERT_GT(glm::dot(glm::normalize(n), glm::normalize(vn)), 0.2f) << c.name << " triangle " << i / 3;
    }
    // Without this, a shape made wholly of skipped slivers would pass.
    EXPECT_GT(faces, 0) << c.name;
    for (auto& n : m.normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f) << c.name;
  }
}

TEST(Mesh, SameShapeAndSizeShareOneMesh) {
  auto a = Mesh::Primitive(PrimitiveShape::Box, {1, 1, 1});
  auto b = Mesh::Primitive(PrimitiveShape::Box, {1, 1, 1});
  // Differs from `a` in height alone, and `d` in shape alone, so both must count when a mesh is
  // looked up.
  auto c = Mesh::Primitive(PrimitiveShape::Box, {1, 2, 1});
  auto d = Mesh::Primitive(PrimitiveShape::Sphere, {1, 1, 1});
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(a, d);
}

TEST(Mesh, MergeMovesPartsAndKeepsEveryTriangle) {
  Mesh box = Mesh::MakePrimitive(PrimitiveShape::Box, {1, 1, 1});
  Mesh ball = Mesh::MakePrimitive(PrimitiveShape::Sphere, {1, 1, 1});
  glm::mat4 right = glm::translate(glm::mat4(1.0f), {5, 0, 0});
  // The rotation applies to the vertices first and the translation after it, so the ball turns
  // about its own centre and then rises to y = 3.
  glm::mat4 upTurned = glm::rotate(glm::translate(glm::mat4(1.0f), {0, 3, 0}), glm::radians(90.0f), {0, 1, 0});
  auto merged = Mesh::Merge({{&box, right}, {&ball, upTurned}});
  EXPECT_EQ(merged->TriangleCount(), box.TriangleCount() + ball.TriangleCount());
  EXPECT_EQ(merged->VertexCount(), box.VertexCount() + ball.VertexCount());
  // The box covers x 4.5 to 5.5 and the ball y 2.5 to 3.5; the union takes its minimum from both
  // and its maximum x from the box, y from the ball.
  ExpectNear3(merged->bounds.min, {-0.5f, -0.5f, -0.5f}, 1e-3f, "min");
  ExpectNear3(merged->bounds.max, {5.5f, 3.5f, 0.5f}, 1e-3f, "max");
  // The second part's indices point at its own vertices, after the first part's.
  for (size_t i = box.indices.size(); i < merged->indices.size(); ++i)
    ASSERT_GE(merged->indices[i], box.positions.size());
}

TEST(Mesh, MergeThroughAMirrorKeepsFacesOutwardAndNormalsTrue) {
  Mesh box = Mesh::MakePrimitive(PrimitiveShape::Box, {1, 1, 1});
  // Mirrored in x and stretched: the winding must flip and normals use the inverse transpose.
  glm::mat4 m = glm::scale(glm::mat4(1.0f), {-2, 1, 1});
  Mesh out;
  out.Append(box, m);
  for (size_t i = 0; i < out.indices.size(); i += 3) {
    glm::vec3 a = out.positions[out.indices[i]], b = out.positions[out.indices[i + 1]], c = out.positions[out.indices[i + 2]];
    glm::vec3 n = glm::cross(b - a, c - a);
    // The scaled box spans -1 to 1 in x and is still centred on the origin, so the centroid again
    // serves as the outward direction.
    ASSERT_GT(glm::dot(n, (a + b + c) / 3.0f), 0.0f) << "triangle " << i / 3;
    // Box faces are flat, so one vertex normal must match the face almost exactly: 0.99 allows
    // about 8 degrees.
    ASSERT_GT(glm::dot(glm::normalize(n), out.normals[out.indices[i]]), 0.99f) << "triangle " << i / 3;
  }
}

TEST(Bounds, TransformedBoxHoldsEveryCorner) {
  hw::Bounds b;
  EXPECT_TRUE(b.Empty());
  b.Encapsulate(glm::vec3(-1, 0, -1));
  b.Encapsulate(glm::vec3(1, 2, 1));
  glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), {10, 0, 0}), glm::radians(45.0f), {0, 1, 0});
  hw::Bounds t = b.Transformed(m);
  // A corner at (1, 1) in x and z turned by 45 degrees reaches cos 45 + sin 45 = 1.414 along one
  // axis, so the enclosing box widens from 1 to the square root of 2 while y keeps 0 to 2.
  float r = std::sqrt(2.0f);
  ExpectNear3(t.min, {10 - r, 0, -r}, 1e-4f, "min");
  ExpectNear3(t.max, {10 + r, 2, r}, 1e-4f, "max");
  // Having no corners, an empty box must stay empty and not turn into a box around the matrix's
  // offset.
  EXPECT_TRUE(hw::Bounds{}.Transformed(m).Empty());
}

}  // namespace
