#include "game/enemy/EnemyHeadCollider.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"

HW_COMPONENT(EnemyHeadCollider) {}

void EnemyHeadCollider::OnCreate() { headCollider = GetComponent<hw::Collider>(); }
