#include "game/enemy/EnemyHeadCollider.h"

#include "engine/animation/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"

HW_COMPONENT(EnemyHeadCollider) { t.Field("followHeadBone", &EnemyHeadCollider::followHeadBone); }

void EnemyHeadCollider::OnStart() {
  headCollider = GetComponent<hw::Collider>();
  for (hw::Transform* p = transform->Parent(); p && !animator_; p = p->Parent())
    animator_ = p->gameObject->GetComponent<hw::Animator>();
}

void EnemyHeadCollider::OnLateUpdate() {
  if (!followHeadBone || !animator_) return;
  // Last frame's pose (the animator runs after this): a frame late, never off his head.
  if (hw::Transform* bone = animator_->Bone(hw::HumanBone::Head)) {
    const glm::vec3 at = bone->Position();
    const glm::quat r = bone->Rotation();
    // Unmoved, the physics has nothing to take up.
    if (at != transform->Position() || r != transform->Rotation()) transform->SetPositionAndRotation(at, r);
  }
}
