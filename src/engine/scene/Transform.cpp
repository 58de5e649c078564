/*
 * Keeps a tree of local poses and derives world poses from them on demand. The pose setters store
 * local values, then MarkDirty flags the whole subtree and tells its watchers; the next
 * LocalToWorldMatrix call rebuilds the matrix, parents first. World setters convert through the
 * parent before storing, so the local pose stays the one source of truth. The math helpers
 * underneath turn angles and directions into quaternions and back.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/GameObject.h"

namespace hw {

namespace {
constexpr float kRad = 3.14159265358979323846f / 180.0f;
float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // Adding 360 to a tiny negative remainder rounds to 360 itself, so values this close to a full
  // turn snap to 0 to stay in [0, 360). An input of -30 gives 330.
  if (r >= 360.0f - 1e-4f) r = 0.0f;
  return r;
}
}  // namespace

namespace math {

glm::quat Euler(const glm::vec3& d) {
  glm::quat qx = glm::angleAxis(d.x * kRad, glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(d.y * kRad, glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(d.z * kRad, glm::vec3(0, 0, 1));
  // The rightmost factor acts first. ToEuler's formulas hold for this order alone, so the two must
  // change together.
  return glm::normalize(qy * qx * qz);
}

glm::vec3 ToEuler(const glm::quat& q) {
  // R = Ry * Rx * Rz; glm matrices are column-major, so m[c][r].
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  float m12 = m[2][1];
  // m12 is -sin(x); the clamp stops rounding from handing asin a value past 1, which would give
  // NaN. asin only covers -90 to 90, so Euler(100, 0, 0) comes back as the equal rotation (80,
  // 180, 180).
  float x = std::asin(std::clamp(-m12, -1.0f, 1.0f));
  float y, z;
  if (std::abs(m12) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // At a pitch of 90 either way, yaw and roll turn about the same axis and can't be told apart,
    // so yaw takes the whole turn: (90, 30, 10) comes back as (90, 20, 0).
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  return {Wrap360(x / kRad), Wrap360(y / kRad), Wrap360(z / kRad)};
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  float len = glm::length(forward);
  if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
  glm::vec3 f = forward / len;
  glm::vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Looking straight along up: pick any right vector.
    r = glm::cross(glm::vec3(1, 0, 0), f);
    // Reached when forward and up both lie along X, which makes the first fallback zero as well.
    if (glm::length(r) < 1e-6f) r = glm::cross(glm::vec3(0, 0, 1), f);
  }
  r = glm::normalize(r);
  // Rebuilt from f and r because the given up need not be perpendicular to forward, and quat_cast
  // needs an orthonormal matrix.
  glm::vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

float AngleBetween(const glm::quat& a, const glm::quat& b) {
  // q and -q are the same rotation, hence abs; min keeps rounding from pushing acos out of range.
  // The dot is the cosine of half the angle, so 0.7071 means 90 degrees.
  float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return 2.0f * std::acos(d) / kRad;
}

glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
  float angle = AngleBetween(from, to);
  if (angle < 1e-4f) return to;
  // The share of the arc covered this step: 30 of 90 degrees gives t = 1/3. The early return above
  // keeps angle from being zero here.
  float t = std::min(1.0f, maxDegrees / angle);
  return glm::normalize(glm::slerp(from, to, t));
}

glm::vec3 MoveTowards(const glm::vec3& from, const glm::vec3& to, float maxDistance) {
  glm::vec3 d = to - from;
  float len = glm::length(d);
  // Returning the target itself lets repeated steps land on it exactly; the second test avoids
  // dividing by zero when maxDistance is negative.
  if (len <= maxDistance || len < 1e-9f) return to;
  return from + d / len * maxDistance;
}

float MoveTowards(float from, float to, float maxDelta) {
  if (std::abs(to - from) <= maxDelta) return to;
  return from + (to > from ? maxDelta : -maxDelta);
}

float AngleBetween(const glm::vec3& a, const glm::vec3& b) {
  float la = glm::length(a), lb = glm::length(b);
  if (la < 1e-9f || lb < 1e-9f) return 0.0f;
  return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)) / kRad;
}

float SignedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis) {
  float a = AngleBetween(from, to);
  // Only the sign is used, so axis need not be unit length. From +Z to +X about +Y gives +90;
  // opposite vectors have a zero cross product and give +180.
  float s = glm::dot(axis, glm::cross(from, to));
  return s < 0 ? -a : a;
}

float DeltaAngle(float from, float to) {
  // Takes the shorter way round: 350 to 10 gives 20, and 10 to 350 gives 340, then -20. Exactly
  // half a turn stays +180.
  float d = Repeat(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// floor makes negative input wrap upwards, so Repeat(-30, 360) is 330; the clamp catches rounding
// at the ends. length must be above zero.
float Repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.0f, length); }

}  // namespace math

glm::vec3 Transform::LocalEulerAngles() const { return math::ToEuler(localRotation_); }

void Transform::SetLocalPosition(const glm::vec3& p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalRotation(const glm::quat& q) {
  localRotation_ = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalEulerAngles(const glm::vec3& d) { SetLocalRotation(math::Euler(d)); }
void Transform::SetLocalScale(const glm::vec3& s) {
  localScale_ = s;
  MarkDirty();
}

// Descends even when already dirty, because each change must bump every version and reach every
// watcher below. A watcher must not unlink itself inside PoseChanged, since next_ is read after
// the call. Children are marked after this transform's watchers run.
void Transform::MarkDirty() {
  dirty_ = true;
  ++version_;
  for (PoseWatcher* w = watches_; w; w = w->next_) w->PoseChanged(*this);
  for (Transform* c : children_) c->MarkDirty();
}

// Pushes onto the front, so the newest watcher is told first. A watcher has a single next_ link,
// so it can be in one transform's list at a time, and only once.
void Transform::AddPoseWatcher(PoseWatcher* w) {
  w->next_ = watches_;
  watches_ = w;
}

void Transform::RemovePoseWatcher(PoseWatcher* w) {
  for (PoseWatcher** p = &watches_; *p; p = &(*p)->next_)
    if (*p == w) {
      *p = w->next_;
      w->next_ = nullptr;
      return;
    }
}

// A clean flag means no ancestor has moved either, as MarkDirty reaches all descendants. Scale
// applies first, then rotation, then translation.
const glm::mat4& Transform::LocalToWorldMatrix() const {
  if (dirty_) {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1.0f), localScale_);
    world_ = parent_ ? parent_->LocalToWorldMatrix() * local : local;
    dirty_ = false;
  }
  return world_;
}

glm::mat4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

glm::vec3 Transform::Position() const { return glm::vec3(LocalToWorldMatrix()[3]); }

// Composed from quaternions rather than read from the matrix, which also carries scale.
glm::quat Transform::Rotation() const {
  return parent_ ? glm::normalize(parent_->Rotation() * localRotation_) : localRotation_;
}

glm::vec3 Transform::EulerAngles() const { return math::ToEuler(Rotation()); }

glm::vec3 Transform::LossyScale() const { return parent_ ? parent_->LossyScale() * localScale_ : localScale_; }

void Transform::SetPosition(const glm::vec3& p) {
  // A parent at x = 10 with scale 2 turns world x = 14 into local x = 2.
  SetLocalPosition(parent_ ? glm::vec3(parent_->WorldToLocalMatrix() * glm::vec4(p, 1.0f)) : p);
}

void Transform::SetRotation(const glm::quat& q) {
  SetLocalRotation(parent_ ? glm::inverse(parent_->Rotation()) * q : q);
}

void Transform::SetEulerAngles(const glm::vec3& d) { SetRotation(math::Euler(d)); }

// Writes both fields before one MarkDirty, so watchers are told once and don't see the new
// position with the old rotation.
void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  if (parent_) {
    localPosition_ = glm::vec3(parent_->WorldToLocalMatrix() * glm::vec4(p, 1.0f));
    localRotation_ = glm::normalize(glm::inverse(parent_->Rotation()) * q);
  } else {
    localPosition_ = p;
    localRotation_ = glm::normalize(q);
  }
  MarkDirty();
}

glm::vec3 Transform::Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::Right() const { return Rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::Up() const { return Rotation() * glm::vec3(0, 1, 0); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
  return glm::vec3(LocalToWorldMatrix() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(WorldToLocalMatrix() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return Rotation() * d; }
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(Rotation()) * d; }
glm::vec3 Transform::TransformVector(const glm::vec3& v) const {
  return glm::vec3(LocalToWorldMatrix() * glm::vec4(v, 0.0f));
}

void Transform::Translate(const glm::vec3& delta, bool worldSpace) {
  // A local delta is rotated but not scaled, so its length is the world distance moved.
  SetPosition(Position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, bool worldSpace) {
  glm::quat r = math::Euler(eulerDegrees);
  if (worldSpace) {
    // Multiplying on the left turns about the world axes; the local branch multiplies on the right
    // to turn about its own.
    SetRotation(r * Rotation());
  } else {
    SetLocalRotation(localRotation_ * r);
  }
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  glm::vec3 d = target - Position();
  if (glm::length(d) < 1e-6f) return;
  SetRotation(math::LookRotation(d, worldUp));
}

// Relies on a non-null parent_ listing this transform among its children. Leaves marking dirty and
// the root list to the caller.
void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::find(sib.begin(), sib.end(), this));
  parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  // Taken before any relinking, because these getters read through parent_.
  glm::vec3 p = Position();
  glm::quat r = Rotation();
  glm::vec3 s = LossyScale();
  Transform* oldParent = parent_;
  if (oldParent) {
    DetachFromParent();
  } else {
    gameObject->RemoveFromRoots();
  }
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(this);
  } else {
    gameObject->AddToRoots();
  }
  if (worldPositionStays) {
    if (parent) {
      localPosition_ = glm::vec3(parent->WorldToLocalMatrix() * glm::vec4(p, 1.0f));
      localRotation_ = glm::normalize(glm::inverse(parent->Rotation()) * r);
      glm::vec3 ps = parent->LossyScale();
      // Parent scale 2 and world scale 3 give local 1.5; a zero parent axis keeps the world value
      // instead of dividing.
      localScale_ = glm::vec3(ps.x != 0 ? s.x / ps.x : s.x, ps.y != 0 ? s.y / ps.y : s.y, ps.z != 0 ? s.z / ps.z : s.z);
    } else {
      localPosition_ = p;
      localRotation_ = r;
      localScale_ = s;
    }
  }
  // Needed even when the local pose is kept, since the new parent alone moves the world pose.
  MarkDirty();
  gameObject->OnParentChanged();
}

int Transform::SiblingIndex() const {
  const std::vector<Transform*>* sib = parent_ ? &parent_->children_ : gameObject->RootList();
  if (!sib) return 0;
  auto it = std::find(sib->begin(), sib->end(), this);
  return it == sib->end() ? 0 : int(it - sib->begin());
}

void Transform::SetSiblingIndex(int index) {
  std::vector<Transform*>* sib = parent_ ? &parent_->children_ : gameObject->RootList();
  if (!sib) return;
  auto it = std::find(sib->begin(), sib->end(), this);
  if (it == sib->end()) return;
  sib->erase(it);
  // Clamped after the erase, so index counts places among the other siblings: moving A to 1 in [A,
  // B, C] gives [B, A, C]. A huge index means last.
  index = std::clamp(index, 0, int(sib->size()));
  sib->insert(sib->begin() + index, this);
}

// Takes the first name match at each level and doesn't backtrack: if two children are called A and
// only the second has B, "A/B" gives null. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_) {
      if (c->gameObject->name == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

Transform* Transform::FindDeep(std::string_view name) const {
  for (Transform* c : children_) {
    if (c->gameObject->name == name) return c;
    if (Transform* d = c->FindDeep(name)) return d;
  }
  return nullptr;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  // Starting at itself is what lets SetParent refuse a transform as its own parent.
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

Transform* Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

std::string Transform::Path() const {
  std::string p = gameObject->name;
  for (const Transform* t = parent_; t; t = t->parent_) p = t->gameObject->name + "/" + p;
  return p;
}

}  // namespace hw
