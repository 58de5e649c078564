/*
 * Describes collider shapes in three forms: bounds, world-space triangles and a small snapshot for
 * noticing edits. Shapes are made in local space by the helpers and then taken through the
 * object's matrix, with curved ones approximated by a coarse capsule. The base class reports
 * enabling, disabling, destruction and changes to the current physics world and does nothing when
 * there is none. Mesh colliders hold their own copy of the triangles, given directly or fetched
 * from a replaceable source on enabling.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Registry.h"

namespace hw {

namespace {

// By default a mesh collider takes the triangles of the mesh its object draws.
bool RendererTriangles(const GameObject& owner, std::vector<glm::vec3>& vertices, std::vector<uint32_t>& indices) {
  auto* r = owner.GetComponent<MeshRenderer>();
  if (!r) return false;
  const std::shared_ptr<Mesh>& mesh = r->GetMesh();
  // Returning false leaves the outputs untouched, and MeshCollider::OnEnable then keeps what it
  // had.
  if (!mesh || mesh->indices.empty()) return false;
  vertices = mesh->positions;
  indices = mesh->indices;
  return true;
}

// A static inside a function is built on first use, so the source can be set or read even while
// other files' globals are still being initialised.
MeshCollider::TriangleSource& Source() {
  static MeshCollider::TriangleSource source = RendererTriangles;
  return source;
}

// Takes all eight corners through the matrix, since after a turn any of them may be outermost. The
// result is aligned to the axes and can be larger than the shape: a unit cube turned 45 degrees
// about Y becomes about 1.41 wide.
Bounds TransformBounds(const Bounds& local, const glm::mat4& m) {
  Bounds out;
  if (local.Empty()) return out;
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose min or max per axis; i = 5 takes max x, min y and max z.
    glm::vec3 c((i & 1) ? local.max.x : local.min.x, (i & 2) ? local.max.y : local.min.y,
                (i & 4) ? local.max.z : local.min.z);
    out.Encapsulate(glm::vec3(m * glm::vec4(c, 1.0f)));
  }
  return out;
}

// Appends local-space triangles through the object's matrix, winding kept (outward normals
// by cross(b - a, c - a)).
void AppendTransformed(const std::vector<glm::vec3>& lv, const std::vector<uint32_t>& li, const glm::mat4& m,
                       std::vector<glm::vec3>& v, std::vector<uint32_t>& idx) {
  // Indices in li start at zero, so they are shifted past the points already in v. This must be
  // read before the new points are added.
  uint32_t base = uint32_t(v.size());
  for (const glm::vec3& p : lv) v.push_back(glm::vec3(m * glm::vec4(p, 1.0f)));
  // A mirroring scale flips the winding; flip it back so up stays up.
  bool flip = glm::determinant(glm::mat3(m)) < 0.0f;
  // The bound drops an incomplete triangle at the end of the list.
  for (size_t t = 0; t + 2 < li.size(); t += 3) {
    idx.push_back(base + li[t]);
    idx.push_back(base + li[t + (flip ? 2 : 1)]);
    idx.push_back(base + li[t + (flip ? 1 : 2)]);
  }
}

// Corner i has +x for bit 0, +y for bit 1 and +z for bit 2, and the face table relies on that
// numbering. The indices are absolute, not offset by the size of v, so the buffers must come in
// empty.
void BoxTriangles(const glm::vec3& c, const glm::vec3& h, std::vector<glm::vec3>& v, std::vector<uint32_t>& idx) {
  for (int i = 0; i < 8; ++i)
    v.push_back(c + glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z));
  // Each face as two triangles, outward by cross(b - a, c - a).
  static const uint32_t faces[36] = {
      0, 4, 6, 0, 6, 2,  // -X
      1, 3, 7, 1, 7, 5,  // +X
      0, 1, 5, 0, 5, 4,  // -Y
      2, 6, 7, 2, 7, 3,  // +Y
      0, 2, 3, 0, 3, 1,  // -Z
      4, 5, 7, 4, 7, 6,  // +Z
  };
  idx.insert(idx.end(), std::begin(faces), std::end(faces));
}

// A capsule (or sphere, with halfLine 0) along local Y, low poly: enough for baking.
void CapsuleTriangles(float radius, float halfLine, std::vector<glm::vec3>& v, std::vector<uint32_t>& idx) {
  // The rings and the two poles make 6 * 8 + 2 = 50 points and 96 triangles.
  const int seg = 8, rings = 3;  // latitude rings per hemisphere
  const float quarter = float(M_PI) * 0.5f;
  std::vector<std::pair<float, float>> lat;  // (y, ring radius), top to bottom
  // The top half starts at k = 1 because the pole is a single point added separately; its last
  // ring is the equator at +halfLine. The lower half starts with the equator at -halfLine and
  // stops before its pole. For a sphere the two equators coincide, and the band between them has
  // no area.
  for (int k = 1; k <= rings; ++k) {
    float phi = quarter * float(k) / rings;
    lat.push_back({halfLine + radius * std::cos(phi), radius * std::sin(phi)});
  }
  for (int k = 0; k < rings; ++k) {
    float phi = quarter + quarter * float(k) / rings;
    lat.push_back({-halfLine + radius * std::cos(phi), radius * std::sin(phi)});
  }
  uint32_t base = uint32_t(v.size());
  v.push_back({0, halfLine + radius, 0});
  for (auto [y, rr] : lat)
    for (int s = 0; s < seg; ++s) {
      float th = 2.0f * float(M_PI) * float(s) / seg;
      v.push_back({rr * std::cos(th), y, rr * std::sin(th)});
    }
  uint32_t bottom = uint32_t(v.size());
  v.push_back({0, -halfLine - radius, 0});
  const int ringCount = int(lat.size());
  // The modulo joins the last segment of a ring back to its first; the 1 skips the top pole.
  auto at = [&](int ring, int s) { return base + 1 + uint32_t(ring * seg + (s % seg)); };
  for (int s = 0; s < seg; ++s) idx.insert(idx.end(), {base, at(0, s + 1), at(0, s)});
  for (int r = 0; r + 1 < ringCount; ++r)
    for (int s = 0; s < seg; ++s) {
      uint32_t a = at(r, s), b = at(r, s + 1), c = at(r + 1, s), d = at(r + 1, s + 1);
      idx.insert(idx.end(), {a, b, d, a, d, c});
    }
  // The order of the ring points is the reverse of the top fan's, so that both caps face outward.
  for (int s = 0; s < seg; ++s) idx.insert(idx.end(), {bottom, at(ringCount - 1, s), at(ringCount - 1, s + 1)});
}

// Both matrices are pure rotations, not axis swaps, so the winding of the triangles is kept. Y
// goes to +X for direction 0 and to +Z for direction 2.
glm::mat4 AxisMatrix(int direction) {
  // Turns the Y-axis capsule onto X or Z.
  if (direction == 0) return glm::mat4(glm::vec4(0, -1, 0, 0), glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1));
  if (direction == 2) return glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, -1, 0, 0), glm::vec4(0, 0, 0, 1));
  return glm::mat4(1.0f);
}

}  // namespace

// ---- Collider ------------------------------------------------------------------------------

Bounds Collider::GetBounds() const {
  return TransformBounds(LocalBounds(), transform->LocalToWorldMatrix());
}

Rigidbody* Collider::AttachedRigidbody() const { return gameObject->GetComponentInParent<Rigidbody>(); }

void Collider::Refresh() {
  // Nothing is reported for a collider that is not registered.
  if (PhysicsWorld* w = PhysicsWorld::Current(); w && registered_) w->ColliderChanged(this);
}

Collider::~Collider() {
  if (PhysicsWorld* w = PhysicsWorld::Current(); w && registered_) w->ColliderDestroyed(this);
}

void Collider::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->ColliderEnabled(this);
}

void Collider::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->ColliderDisabled(this);
}

// ReadShape and SameShape are a pair: one stores the current shape, the other compares it with the
// stored one. A shape field added to a collider must go into both, or edits to it go unnoticed.
// Bit 0 of flags is the trigger flag.
void Collider::ReadShape(ShapeFields& f) const {
  f.center = center;
  f.flags = isTrigger ? 1u : 0u;
}


bool Collider::SameShape(const ShapeFields& f) const {
  return Same(center, f.center) && (isTrigger ? 1u : 0u) == (f.flags & 1u);
}

void BoxCollider::ReadShape(ShapeFields& f) const {
  Collider::ReadShape(f);
  f.size = size;
}
bool BoxCollider::SameShape(const ShapeFields& f) const { return Collider::SameShape(f) && Same(size, f.size); }
void SphereCollider::ReadShape(ShapeFields& f) const {
  Collider::ReadShape(f);
  f.radius = radius;
}
bool SphereCollider::SameShape(const ShapeFields& f) const { return Collider::SameShape(f) && Same(radius, f.radius); }
void CapsuleCollider::ReadShape(ShapeFields& f) const {
  Collider::ReadShape(f);
  f.radius = radius;
  f.height = height;
  f.direction = direction;
}
bool CapsuleCollider::SameShape(const ShapeFields& f) const {
  return Collider::SameShape(f) && Same(radius, f.radius) && Same(height, f.height) && direction == f.direction;
}
void MeshCollider::ReadShape(ShapeFields& f) const {
  Collider::ReadShape(f);
  // The version stands in for the triangles, which would be costly to copy and compare; whatever
  // changes them must raise it.
  f.meshVersion = meshVersion_;
  // Or-ed in because the base call has just written the trigger bit into the same field.
  f.flags |= convex ? 2u : 0u;
}
bool MeshCollider::SameShape(const ShapeFields& f) const {
  return Collider::SameShape(f) && meshVersion_ == f.meshVersion && (convex ? 2u : 0u) == (f.flags & 2u);
}

// ---- shapes --------------------------------------------------------------------------------

Bounds BoxCollider::LocalBounds() const {
  Bounds b;
  // The absolute value lets a negative size describe the same box instead of turning it inside
  // out.
  b.Encapsulate(center - glm::abs(size) * 0.5f);
  b.Encapsulate(center + glm::abs(size) * 0.5f);
  return b;
}

void BoxCollider::AppendWorldTriangles(std::vector<glm::vec3>& v, std::vector<uint32_t>& idx) const {
  std::vector<glm::vec3> lv;
  std::vector<uint32_t> li;
  BoxTriangles(center, glm::abs(size) * 0.5f, lv, li);
  AppendTransformed(lv, li, transform->LocalToWorldMatrix(), v, idx);
}

Bounds SphereCollider::LocalBounds() const {
  Bounds b;
  b.Encapsulate(center - glm::vec3(std::fabs(radius)));
  b.Encapsulate(center + glm::vec3(std::fabs(radius)));
  return b;
}

void SphereCollider::AppendWorldTriangles(std::vector<glm::vec3>& v, std::vector<uint32_t>& idx) const {
  std::vector<glm::vec3> lv;
  std::vector<uint32_t> li;
  CapsuleTriangles(std::fabs(radius), 0.0f, lv, li);
  // The centre is added in local space, before the matrix, so the offset turns and scales with the
  // object.
  for (auto& p : lv) p += center;
  AppendTransformed(lv, li, transform->LocalToWorldMatrix(), v, idx);
}

Bounds CapsuleCollider::LocalBounds() const {
  float r = std::fabs(radius);
  float half = std::max(std::fabs(height) * 0.5f, r);
  glm::vec3 e(r);
  // The half length goes on the capsule's own axis and the radius on the other two. The clamp
  // keeps an out-of-range direction from indexing past the vector.
  e[std::clamp(direction, 0, 2)] = half;
  Bounds b;
  b.Encapsulate(center - e);
  b.Encapsulate(center + e);
  return b;
}

void CapsuleCollider::AppendWorldTriangles(std::vector<glm::vec3>& v, std::vector<uint32_t>& idx) const {
  std::vector<glm::vec3> lv;
  std::vector<uint32_t> li;
  float r = std::fabs(radius);
  // The straight part is what remains of the height after the caps: height 2 with radius 0.5 gives
  // a half line of 0.5. A height shorter than the caps gives zero, a sphere.
  CapsuleTriangles(r, std::max(0.0f, std::fabs(height) * 0.5f - r), lv, li);
  glm::mat4 axis = AxisMatrix(std::clamp(direction, 0, 2));
  // The capsule is turned onto its axis before the centre is added; the other way round, the
  // offset would be turned too.
  for (auto& p : lv) p = glm::vec3(axis * glm::vec4(p, 1.0f)) + center;
  AppendTransformed(lv, li, transform->LocalToWorldMatrix(), v, idx);
}

void MeshCollider::SetTriangleSource(TriangleSource source) { Source() = std::move(source); }

// Takes over the given triangles and tells the physics world if the collider is registered.
void MeshCollider::SetTriangles(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices) {
  // Rounds down to whole triangles: 7 indices become 6.
  indices.resize(indices.size() / 3 * 3);
  for (uint32_t i : indices)
    if (i >= vertices.size()) {
      indices.clear();  // a bad index makes the mesh empty rather than read past the points
      break;
    }
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  ++meshVersion_;
  Refresh();
}

void MeshCollider::OnEnable() {
  // Triangles that are already there, whether set by SetTriangles or fetched earlier, are not
  // replaced when the collider is enabled again.
  if (indices_.empty() && Source()) {
    std::vector<glm::vec3> v;
    std::vector<uint32_t> i;
    if (Source()(*gameObject, v, i)) {
      vertices_ = std::move(v);
      indices_ = std::move(i);
      ++meshVersion_;
      indices_.resize(indices_.size() / 3 * 3);
      for (uint32_t k : indices_)
        if (k >= vertices_.size()) {
          indices_.clear();
          break;
        }
    }
  }
  // Comes last so that the triangles are in place when the physics world is told of the collider.
  Collider::OnEnable();
}

Bounds MeshCollider::LocalBounds() const {
  Bounds b;
  for (const glm::vec3& p : vertices_) b.Encapsulate(p + center);
  return b;
}

void MeshCollider::AppendWorldTriangles(std::vector<glm::vec3>& v, std::vector<uint32_t>& idx) const {
  // The usual case of no offset avoids copying all the points.
  if (center == glm::vec3(0.0f)) {
    AppendTransformed(vertices_, indices_, transform->LocalToWorldMatrix(), v, idx);
    return;
  }
  std::vector<glm::vec3> lv = vertices_;
  for (auto& p : lv) p += center;
  AppendTransformed(lv, indices_, transform->LocalToWorldMatrix(), v, idx);
}

HW_COMPONENT(BoxCollider) {
  t.Field("size", &BoxCollider::size).Field("center", &BoxCollider::center).Field("isTrigger", &BoxCollider::isTrigger);
}
HW_COMPONENT(SphereCollider) {
  t.Field("radius", &SphereCollider::radius)
      .Field("center", &SphereCollider::center)
      .Field("isTrigger", &SphereCollider::isTrigger);
}
HW_COMPONENT(CapsuleCollider) {
  t.Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction)
      .Field("center", &CapsuleCollider::center)
      .Field("isTrigger", &CapsuleCollider::isTrigger);
}
HW_COMPONENT(MeshCollider) {
  t.Field("convex", &MeshCollider::convex)
      .Field("center", &MeshCollider::center)
      .Field("isTrigger", &MeshCollider::isTrigger);
}

}  // namespace hw
