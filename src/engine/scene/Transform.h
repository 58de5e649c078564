#pragma once
// Position, rotation and scale of a scene object, local to its parent.
// Conventions: metres, degrees for Euler angles, Y up, +Z forward, +X right.
// Euler angles apply Z, then X, then Y (yaw last), so yaw/pitch/roll read naturally.
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hw {

class GameObject;
class Transform;

// Told when a transform's world pose changes: its own move, an ancestor's, or a new parent.
// Linked into the transform it watches, so watching allocates nothing; it unlinks itself
// (RemovePoseWatcher) before either goes. Physics follows its bodies' transforms this way.
class PoseWatcher {
 public:
  virtual void PoseChanged(Transform& t) = 0;

 protected:
  ~PoseWatcher() = default;

 private:
  friend class Transform;
  PoseWatcher* next_ = nullptr;
};

class Transform {
 public:
  explicit Transform(GameObject* owner) : gameObject(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject* const gameObject;

  // Local pose.
  const glm::vec3& LocalPosition() const { return localPosition_; }
  const glm::quat& LocalRotation() const { return localRotation_; }
  const glm::vec3& LocalScale() const { return localScale_; }
  glm::vec3 LocalEulerAngles() const;
  void SetLocalPosition(const glm::vec3& p);
  void SetLocalRotation(const glm::quat& q);
  void SetLocalEulerAngles(const glm::vec3& degrees);
  void SetLocalScale(const glm::vec3& s);

  // World pose.
  glm::vec3 Position() const;
  glm::quat Rotation() const;
  glm::vec3 EulerAngles() const;
  glm::vec3 LossyScale() const;
  void SetPosition(const glm::vec3& p);
  void SetRotation(const glm::quat& q);
  void SetEulerAngles(const glm::vec3& degrees);
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);

  glm::vec3 Forward() const;
  glm::vec3 Right() const;
  glm::vec3 Up() const;

  const glm::mat4& LocalToWorldMatrix() const;
  glm::mat4 WorldToLocalMatrix() const;
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 TransformDirection(const glm::vec3& d) const;  // rotation only
  glm::vec3 InverseTransformDirection(const glm::vec3& d) const;
  glm::vec3 TransformVector(const glm::vec3& v) const;  // rotation and scale

  void Translate(const glm::vec3& delta, bool worldSpace = false);
  void Rotate(const glm::vec3& eulerDegrees, bool worldSpace = false);
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});

  // Hierarchy.
  Transform* Parent() const { return parent_; }
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int ChildCount() const { return int(children_.size()); }
  Transform* GetChild(int i) const { return children_[size_t(i)]; }
  const std::vector<Transform*>& Children() const { return children_; }
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(int(1 << 30)); }
  // A child by name, or a path of names "A/B/C" below this transform; inactive ones too.
  Transform* Find(std::string_view path) const;
  // The first descendant (depth first, in sibling order) with this name.
  Transform* FindDeep(std::string_view name) const;
  bool IsChildOf(const Transform* ancestor) const;  // true for itself too
  Transform* Root();
  // "Parent/Child/Me" from the scene root.
  std::string Path() const;

  // Bumped whenever the world pose changes (own or an ancestor's), as PoseWatchers are told.
  uint32_t Version() const { return version_; }
  void AddPoseWatcher(PoseWatcher* w);
  void RemovePoseWatcher(PoseWatcher* w);

 private:
  friend class GameObject;
  friend class World;
  void MarkDirty();
  void DetachFromParent();

  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1, 0, 0, 0};
  glm::vec3 localScale_{1.0f};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  mutable glm::mat4 world_{1.0f};
  mutable bool dirty_ = true;
  uint32_t version_ = 0;
  PoseWatcher* watches_ = nullptr;
};

// Shared maths helpers on the same conventions.
namespace math {
glm::quat Euler(const glm::vec3& degrees);
glm::vec3 ToEuler(const glm::quat& q);  // degrees, each in [0, 360)
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = {0, 1, 0});
glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees);
glm::vec3 MoveTowards(const glm::vec3& from, const glm::vec3& to, float maxDistance);
float MoveTowards(float from, float to, float maxDelta);
float AngleBetween(const glm::quat& a, const glm::quat& b);           // degrees
float AngleBetween(const glm::vec3& a, const glm::vec3& b);           // degrees, 0..180
float SignedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis);
float DeltaAngle(float from, float to);                                // degrees, -180..180
float Lerp(float a, float b, float t);                                 // t clamped to 0..1
float InverseLerp(float a, float b, float v);
float Clamp01(float v);
float Repeat(float t, float length);
}  // namespace math

}  // namespace hw
