/*
 * Treats entering and leaving the trigger alike: a tagged item that is not in the player's
 * hierarchy is moved to the player and stopped. Without a player nothing is moved or counted.
 */
#include "game/enemy/ItemsTrap.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Tag.h"
#include "engine/scene/Transform.h"
#include "game/player/M_FPSController.h"

HW_COMPONENT(ItemsTrap) { t.Expose("returned", &ItemsTrap::returned); }

namespace {
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
}

void ItemsTrap::OnCreate() { itemTag_ = hw::InternTag("InventoryItem"); }

void ItemsTrap::OnTriggerEnter(hw::Collider* other) { Return(other); }
void ItemsTrap::OnTriggerExit(hw::Collider* other) { Return(other); }

void ItemsTrap::Return(hw::Collider* other) {
  if (!other || !other->gameObject->CompareTag(itemTag_)) return;
  const M_FPSController* player = M_FPSController::Instance;
  if (!player || !player->playerTransform) return;
  hw::Transform* p = player->playerTransform;
  hw::Transform* item = other->gameObject->transform;
  // An item the player holds is not lost: only what lies in the world comes back.
  if (item->IsChildOf(p)) return;
  // One unit up and half a unit ahead: a player at the origin facing +z gets the item at (0, 1,
  // 0.5).
  item->SetPosition(p->Position() + kUp + p->Forward() * 0.5f);
  if (hw::Rigidbody* body = other->gameObject->GetComponent<hw::Rigidbody>()) {
    // Without this the item would keep the speed of its fall after the move.
    body->SetVelocity(glm::vec3(0.0f));
    body->SetAngularVelocity(glm::vec3(0.0f));
  }
  ++returned;
}
