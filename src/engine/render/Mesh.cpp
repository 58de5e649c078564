/*
 * Builds the primitive shapes as triangle lists, shares them by shape and size, and joins meshes
 * into one. MakePrimitive hands half the size to a builder, which may wind its triangles either
 * way, then turns them outwards and measures the bounds. Primitive holds only weak references to
 * the results, so a mesh goes when its last user lets go. Append carries points, normals and
 * winding into the target's space, and Merge runs it over a list of parts.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace hw {

namespace {

constexpr float kPi = 3.14159265358979f;

void AddVertex(Mesh& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  m.uvs.push_back(uv);
}

// Every primitive is built roughly and then its triangles are turned to face away from
// the centre; all of them but the plane are convex around the origin, so this is exact.
void OrientOutwards(Mesh& m) {
  // Outwards is judged by the sum of the three corner normals, so the builders must set those
  // correctly first. This also works for the plane, which has no inside. A triangle without area
  // gives 0 and is left as it is.
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
    glm::vec3 n = glm::cross(b - a, c - a);
    glm::vec3 out = m.normals[m.indices[i]] + m.normals[m.indices[i + 1]] + m.normals[m.indices[i + 2]];
    if (glm::dot(n, out) < 0.0f) std::swap(m.indices[i + 1], m.indices[i + 2]);
  }
}

// The corners must follow one another around the edge; the cut runs from a to c.
void Quad(Mesh& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

void BuildBox(Mesh& m, glm::vec3 h) {
  // Face normal, and the two in-plane axes.
  const glm::vec3 faces[6][3] = {
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
  };
  // Each face has its own four vertices, because a shared corner could hold only one normal and
  // the edges would shade round.
  for (auto& f : faces) {
    uint32_t base = uint32_t(m.positions.size());
    const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (auto c : corners) {
      // For size (2, 4, 6), h is (1, 2, 3), and corner (-1, -1) of the +X face is (1, -1, -1) * h
      // = (1, -2, -3).
      glm::vec3 p = (f[0] + f[1] * c.x + f[2] * c.y) * h;
      AddVertex(m, p, f[0], {(c.x + 1) * 0.5f, (c.y + 1) * 0.5f});
    }
    Quad(m, base, base + 1, base + 2, base + 3);
  }
}

void BuildPlane(Mesh& m, glm::vec3 h) {
  AddVertex(m, {-h.x, 0, -h.z}, {0, 1, 0}, {0, 0});
  AddVertex(m, {h.x, 0, -h.z}, {0, 1, 0}, {1, 0});
  AddVertex(m, {h.x, 0, h.z}, {0, 1, 0}, {1, 1});
  AddVertex(m, {-h.x, 0, h.z}, {0, 1, 0}, {0, 1});
  // As listed, these wind downwards: for a 2 by 2 plane the first cross product is (0, -4, 0)
  // against normals of +Y, so OrientOutwards swaps them.
  Quad(m, 0, 1, 2, 3);
}

// A surface of revolution around Y from profile rows (radius factor, height, normal of the
// unstretched shape as (radial, vertical)). `radii` stretch x and z into an ellipse; normals
// are divided by `normalDiv` (the inverse-transpose of that stretch) and renormalised.
struct ProfilePoint {
  float r, y;
  glm::vec2 n;
  float v;
};

void Revolve(Mesh& m, const std::vector<ProfilePoint>& rows, glm::vec2 radii, glm::vec3 normalDiv, int segments) {
  uint32_t base = uint32_t(m.positions.size());
  // Keeps the division below finite when the shape is flat along an axis.
  normalDiv = glm::max(normalDiv, glm::vec3(1e-6f));
  for (const auto& row : rows) {
    // One vertex more than there are segments: the last repeats the first position with u = 1.
    // Sharing them would run the whole texture backwards across the last strip.
    for (int s = 0; s <= segments; ++s) {
      float a = float(s) / float(segments) * 2.0f * kPi;
      float ca = std::cos(a), sa = std::sin(a);
      glm::vec3 p(ca * row.r * radii.x, row.y, sa * row.r * radii.y);
      // A stretch tilts normals the opposite way: with normalDiv (2, 1, 1), (0.707, 0.707, 0)
      // becomes (0.354, 0.707, 0), or (0.447, 0.894, 0) at unit length.
      glm::vec3 n = glm::vec3(ca * row.n.x, row.n.y, sa * row.n.x) / normalDiv;
      float len = glm::length(n);
      AddVertex(m, p, len > 0 ? n / len : glm::vec3(0, row.n.y >= 0 ? 1 : -1, 0), {float(s) / float(segments), row.v});
    }
  }
  uint32_t stride = uint32_t(segments + 1);
  for (uint32_t r = 0; r + 1 < rows.size(); ++r)
    for (uint32_t s = 0; s < uint32_t(segments); ++s) {
      // a and b lie on row r, d and c above them on the next. With 24 segments the stride is 25,
      // so the first quad is 0, 1, 26, 25. At a bottom pole a and b coincide, at a top pole c and
      // d, and the triangle using both is left out.
      uint32_t a = base + r * stride + s, b = a + 1, c = a + stride + 1, d = a + stride;
      // Skip the degenerate halves at the poles.
      if (rows[r].r == 0.0f)
        m.indices.insert(m.indices.end(), {a, c, d});
      else if (rows[r + 1].r == 0.0f)
        m.indices.insert(m.indices.end(), {a, b, c});
      else
        Quad(m, a, b, c, d);
    }
}

void BuildSphere(Mesh& m, glm::vec3 h) {
  const int rings = 16, segments = 24;
  std::vector<ProfilePoint> rows;
  for (int i = 0; i <= rings; ++i) {
    float t = float(i) / float(rings) * kPi;  // 0 at the bottom pole
    // sin(pi) is not exactly 0 in floats, and Revolve finds the poles by comparing with 0, so both
    // ends are set outright.
    float r = (i == 0 || i == rings) ? 0.0f : std::sin(t);
    float y = -std::cos(t);
    // The height is already stretched, but the normal is that of the unit sphere; Revolve corrects
    // it by dividing by h.
    rows.push_back({r, y * h.y, {r, y}, float(i) / float(rings)});
  }
  Revolve(m, rows, {h.x, h.z}, h, segments);
}

void BuildCapsule(Mesh& m, glm::vec3 h) {
  float radius = std::min(h.x, h.z);
  // A capsule cannot be shorter than its two caps. Size (1, 2, 1) gives radius 0.5, halfH 1 and a
  // straight part from -0.5 to 0.5; a height of 0.5 is raised to 1, a plain sphere.
  float halfH = std::max(h.y, radius);
  float cyl = halfH - radius;
  const int capRings = 8, segments = 24;
  std::vector<ProfilePoint> rows;
  float total = 2.0f * halfH;
  for (int i = 0; i <= capRings; ++i) {  // bottom cap, pole first
    float t = float(i) / float(capRings) * kPi * 0.5f;
    float r = std::sin(t), y = -std::cos(t);
    float py = -cyl + y * radius;
    // v follows height, not angle, so the texture runs evenly up the caps and the side.
    rows.push_back({i == 0 ? 0.0f : r, py, {r, y}, (py + halfH) / total});
  }
  // The equator appears in both caps, and the strip between those two rows is the straight side.
  for (int i = 0; i <= capRings; ++i) {  // top cap, equator first
    float t = float(i) / float(capRings) * kPi * 0.5f;
    float r = std::cos(t), y = std::sin(t);
    float py = cyl + y * radius;
    rows.push_back({i == capRings ? 0.0f : r, py, {r, y}, (py + halfH) / total});
  }
  Revolve(m, rows, {radius, radius}, glm::vec3(1.0f), segments);
}

void BuildCylinder(Mesh& m, glm::vec3 h) {
  const int segments = 24;
  Revolve(m, {{1, -h.y, {1, 0}, 0}, {1, h.y, {1, 0}, 1}}, {h.x, h.z}, {h.x, 1.0f, h.z}, segments);
  // The caps need their own rim vertices, since their normals point along Y and the side's point
  // outwards.
  for (float side : {-1.0f, 1.0f}) {
    uint32_t centre = uint32_t(m.positions.size());
    AddVertex(m, {0, side * h.y, 0}, {0, side, 0}, {0.5f, 0.5f});
    for (int s = 0; s <= segments; ++s) {
      float a = float(s) / float(segments) * 2.0f * kPi;
      AddVertex(m, {std::cos(a) * h.x, side * h.y, std::sin(a) * h.z}, {0, side, 0},
                {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int s = 0; s < segments; ++s)
      m.indices.insert(m.indices.end(), {centre, centre + 1 + uint32_t(s), centre + 2 + uint32_t(s)});
  }
}

}  // namespace

Bounds Bounds::Transformed(const glm::mat4& m) const {
  Bounds out;
  // Without this, the corners at plus and minus 1e30 would turn an empty box into a huge one.
  if (Empty()) return out;
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the corner: 5 is binary 101, so max.x, min.y, max.z.
    glm::vec3 c((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
    out.Encapsulate(glm::vec3(m * glm::vec4(c, 1.0f)));
  }
  return out;
}

Mesh Mesh::MakePrimitive(PrimitiveShape shape, glm::vec3 size) {
  Mesh m;
  // A negative size gives the same shape as a positive one.
  glm::vec3 h = glm::abs(size) * 0.5f;
  switch (shape) {
    case PrimitiveShape::Box: BuildBox(m, h); break;
    case PrimitiveShape::Plane: BuildPlane(m, h); break;
    case PrimitiveShape::Sphere: BuildSphere(m, h); break;
    case PrimitiveShape::Capsule: BuildCapsule(m, h); break;
    case PrimitiveShape::Cylinder: BuildCylinder(m, h); break;
  }
  OrientOutwards(m);
  m.RecalculateBounds();
  if (shape == PrimitiveShape::Plane) {
    m.bounds.min.y = m.bounds.max.y = 0.0f;
  }
  return m;
}

std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveShape shape, glm::vec3 size) {
  // Figures and towns reuse a handful of sizes; sharing keeps uploads and memory down.
  static std::map<std::tuple<int, float, float, float>, std::weak_ptr<Mesh>> cache;
  // Sizes are compared exactly, so 1.0 and 1.0001 make separate meshes.
  auto key = std::make_tuple(int(shape), size.x, size.y, size.z);
  auto it = cache.find(key);
  if (it != cache.end())
    if (auto m = it->second.lock()) return m;
  auto m = std::make_shared<Mesh>(MakePrimitive(shape, size));
  // Also replaces an entry whose mesh has expired.
  cache[key] = m;
  return m;
}

// `other` must not be this mesh, as the loops read its arrays while these grow. The 3x3 part of
// the transform must be invertible for the normals.
void Mesh::Append(const Mesh& other, const glm::mat4& transform) {
  const uint32_t base = uint32_t(positions.size());
  const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(transform)));
  const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
  positions.reserve(positions.size() + other.positions.size());
  normals.reserve(normals.size() + other.positions.size());
  uvs.reserve(uvs.size() + other.positions.size());
  for (size_t i = 0; i < other.positions.size(); ++i) {
    glm::vec3 p = glm::vec3(transform * glm::vec4(other.positions[i], 1.0f));
    positions.push_back(p);
    // Missing normals and uvs are filled in, so these arrays stay as long as positions and one
    // index fits them.
    glm::vec3 n = i < other.normals.size() ? normalMat * other.normals[i] : glm::vec3(0, 1, 0);
    float len = glm::length(n);
    normals.push_back(len > 0 ? n / len : glm::vec3(0, 1, 0));
    uvs.push_back(i < other.uvs.size() ? other.uvs[i] : glm::vec2(0));
    bounds.Encapsulate(p);
  }
  indices.reserve(indices.size() + other.indices.size());
  for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
    uint32_t a = base + other.indices[i], b = base + other.indices[i + 1], c = base + other.indices[i + 2];
    if (mirrored) std::swap(b, c);  // a mirror flips the winding
    indices.insert(indices.end(), {a, b, c});
  }
  MarkChanged();
}

std::shared_ptr<Mesh> Mesh::Merge(const std::vector<std::pair<const Mesh*, glm::mat4>>& parts) {
  auto out = std::make_shared<Mesh>();
  size_t nv = 0, ni = 0;
  // Counts first so the arrays are allocated once; null parts are skipped.
  for (auto& [m, t] : parts)
    if (m) {
      nv += m->positions.size();
      ni += m->indices.size();
    }
  out->positions.reserve(nv);
  out->normals.reserve(nv);
  out->uvs.reserve(nv);
  out->indices.reserve(ni);
  for (auto& [m, t] : parts)
    if (m) out->Append(*m, t);
  return out;
}

void Mesh::RecalculateBounds() {
  // Starts from an empty box, because Encapsulate can only grow one.
  bounds = Bounds{};
  for (auto& p : positions) bounds.Encapsulate(p);
}

void Mesh::Clear() {
  positions.clear();
  normals.clear();
  uvs.clear();
  indices.clear();
  bounds = Bounds{};
  MarkChanged();
}

}  // namespace hw
