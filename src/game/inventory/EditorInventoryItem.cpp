/*
 * Ties an item's record to its scene object. Registration exposes the nested record as if its
 * fields belonged to the component. On creation the record gets its links, name and ID. On a
 * collision the item works out its own velocity, keeps it in velocity_, and uses the collider and
 * item type to choose between a reaction of the enemy and an impact noise. The noise step reads
 * that same velocity, so it has to be stored before the hit is handled.
 */
#include "game/inventory/EditorInventoryItem.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/system/Guid.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Sprite.h"
#include "game/atmosphere/AudioController.h"
#include "game/devices/BreakableWindow.h"
#include "game/enemy/AI_Enemy_Controller.h"
#include "game/enemy/EnemyHeadCollider.h"
#include "game/enemy/NoiseController.h"
#include "game/inventory/I_ItemController.h"
#include "game/inventory/Weapon.h"
#include "game/player/M_FPSController.h"

namespace {
// The record's fields are authored on the script by their own names, as if they were its own.
template <class F> void ItemField(hw::ComponentType& t, const char* name, F InventoryItem::*m, bool authored = true) {
  // The member pointer m is captured by both lambdas, so one template serves every field type that
  // has a codec. The casts rely on the component being an EditorInventoryItem, which holds because
  // t describes that type.
  hw::FieldInfo f;
  f.name = name;
  f.authored = authored;
  f.bind = [m](hw::Component* c, const hw::SceneValue& v, hw::BindContext& ctx, std::string& err) {
    return hw::FieldCodec<F>::Bind(static_cast<EditorInventoryItem*>(c)->inventoryItem.*m, v, ctx, err);
  };
  f.read = [m](const hw::Component* c) {
    return hw::FieldCodec<F>::Read(static_cast<const EditorInventoryItem*>(c)->inventoryItem.*m);
  };
  t.fields.push_back(std::move(f));
}
// The hand corrections, authored flat under their own names.
void CorrectionField(hw::ComponentType& t, const char* name, glm::vec3 CorrectLocalHandsPosition::*m) {
  // Same scheme as ItemField, but one level deeper: the pointer is applied to the corrections
  // struct inside the record.
  hw::FieldInfo f;
  f.name = name;
  f.bind = [m](hw::Component* c, const hw::SceneValue& v, hw::BindContext& ctx, std::string& err) {
    return hw::FieldCodec<glm::vec3>::Bind(static_cast<EditorInventoryItem*>(c)->inventoryItem.correctLocalHandsPosition.*m,
                                           v, ctx, err);
  };
  f.read = [m](const hw::Component* c) {
    return hw::FieldCodec<glm::vec3>::Read(
        static_cast<const EditorInventoryItem*>(c)->inventoryItem.correctLocalHandsPosition.*m);
  };
  t.fields.push_back(std::move(f));
}

void Describe(hw::TypeBuilder<EditorInventoryItem>& b, hw::ComponentType& t) {
  // The strings are the keys under which scene data is bound, so renaming a member must not change
  // its string.
  ItemField(t, "name", &InventoryItem::name);
  ItemField(t, "ID", &InventoryItem::ID);
  ItemField(t, "type", &InventoryItem::type);
  ItemField(t, "stackLimit", &InventoryItem::stackLimit);
  ItemField(t, "collectable", &InventoryItem::collectable);
  ItemField(t, "usable", &InventoryItem::usable);
  ItemField(t, "inventoryObject", &InventoryItem::inventoryObject);
  ItemField(t, "fallSound", &InventoryItem::fallSound);
  ItemField(t, "rechargeable", &InventoryItem::rechargeable);
  ItemField(t, "charged", &InventoryItem::charged);
  ItemField(t, "usedInObjID", &InventoryItem::usedInObjID);
  ItemField(t, "chargerType", &InventoryItem::chargerType);
  ItemField(t, "twoHandsObj", &InventoryItem::twoHandsObj);
  ItemField(t, "correctLocalPosNeeded", &InventoryItem::correctLocalPosNeeded);
  CorrectionField(t, "rightHandNewPosition", &CorrectLocalHandsPosition::rightHandNewPosition);
  CorrectionField(t, "rightHandNewAngles", &CorrectLocalHandsPosition::rightHandNewAngles);
  CorrectionField(t, "leftHandNewPosition", &CorrectLocalHandsPosition::leftHandNewPosition);
  CorrectionField(t, "leftHandNewAngles", &CorrectLocalHandsPosition::leftHandNewAngles);
  CorrectionField(t, "twoHandsItemPlaceNewPos", &CorrectLocalHandsPosition::twoHandsItemPlaceNewPos);
  CorrectionField(t, "twoHandsItemNewAngle", &CorrectLocalHandsPosition::twoHandsItemNewAngle);
  // Not authored, since ValidateItem sets the sprite from the item's name.
  ItemField(t, "uiSprite", &InventoryItem::uiSprite, false);
  ItemField(t, "localPositionInHands", &InventoryItem::localPositionInHands);
  ItemField(t, "localAnglesInHands", &InventoryItem::localAnglesInHands);
  ItemField(t, "partForCrafting", &InventoryItem::partForCrafting);
  ItemField(t, "craftingObjID", &InventoryItem::craftingObjID);
  ItemField(t, "craftingPartIndex", &InventoryItem::craftingPartIndex);
  ItemField(t, "kinematicOnStart", &InventoryItem::kinematicOnStart);
  ItemField(t, "newGamePosition", &InventoryItem::newGamePosition);
  ItemField(t, "slotIndex", &InventoryItem::slotIndex, false);
  // The charge goes through its setter, so "charged" follows it.
  hw::FieldInfo charge;
  charge.name = "chargeLevel";
  charge.bind = [](hw::Component* c, const hw::SceneValue& v, hw::BindContext& ctx, std::string& err) {
    float level = 0.0f;
    // Read into a local first, so a failed bind leaves the stored charge untouched.
    if (!hw::FieldCodec<float>::Bind(level, v, ctx, err)) return false;
    // The setter clamps: an authored 1.5 is stored as 1 and marks the item charged, while 0 marks
    // it uncharged.
    static_cast<EditorInventoryItem*>(c)->inventoryItem.ChargeLevel(level);
    return true;
  };
  charge.read = [](const hw::Component* c) {
    return hw::FieldCodec<float>::Read(static_cast<const EditorInventoryItem*>(c)->inventoryItem.ChargeLevel());
  };
  t.fields.push_back(std::move(charge));
  // These belong to the component itself, not to the record, so the ordinary builder can register
  // them.
  b.Field("massCoef", &EditorInventoryItem::massCoef)
      .ExposeGetter("lastNoiseLevel", [](const EditorInventoryItem& e) { return e.LastNoiseLevel(); })
      .ExposeGetter("noiseCount", [](const EditorInventoryItem& e) { return e.NoiseCount(); });
}

// The lambda runs during static initialisation and adds the type to the registry; the bool exists
// only to give it a place to run.
[[maybe_unused]] const bool registered = [] {
  hw::ComponentType& t = hw::Registry::Get().Add("EditorInventoryItem", typeid(EditorInventoryItem),
                                                  [] { return std::unique_ptr<hw::Component>(new EditorInventoryItem()); });
  hw::TypeBuilder<EditorInventoryItem> b(t);
  Describe(b, t);
  return true;
}();

// The object's name without "(Clone)" and without any white space.
std::string CleanName(std::string s) {
  // Searches again after each erase, so a copy of a copy is handled too: "Key Card(Clone)(Clone)"
  // ends up as "KeyCard". The 7 is the length of "(Clone)".
  for (size_t at; (at = s.find("(Clone)")) != std::string::npos;) s.erase(at, 7);
  std::string out;
  // The cast below matters because isspace is undefined for negative char values, which non-ASCII
  // bytes can be.
  for (char ch : s)
    if (!std::isspace(static_cast<unsigned char>(ch))) out += ch;
  return out;
}

// Items settling when a scene starts must not alert the neighbour.
constexpr uint64_t kQuietFrames = 120;
}  // namespace

void EditorInventoryItem::OnCreate() {
  // Starts the quiet period that ImpactNoise checks.
  createdFrame_ = hw::Time::frameCount;
  ValidateItem();
}

void EditorInventoryItem::ValidateItem() {
  InventoryItem& item = inventoryItem;
  item.itemTransform = transform;
  item.rigidBody = GetComponent<hw::Rigidbody>();
  // Must be read before the body is changed below, or an authored kinematic body could not be told
  // from one frozen here.
  if (item.rigidBody && item.rigidBody->IsKinematic()) item.kinematicOnStart = true;
  if (item.kinematicOnStart) {
    // Replaces any authored value with the actual start position. DisableKinematicCheck later
    // measures from this point to decide whether the item has been moved.
    item.newGamePosition = transform->Position();
    item.RigidBodyDisabled(true);
  }
  // A weapon item without a Weapon component gets one here. Other types are linked to an item
  // controller only if the object has one, so itemController may stay null.
  if (item.type == InventoryObjType::Weapon) {
    Weapon* w = GetComponent<Weapon>();
    if (!w) w = gameObject->AddComponent<Weapon>();
    item.weapon = w;
  } else if (I_ItemController* c = GetComponent<I_ItemController>()) {
    item.itemController = c->GetThisController();
  }
  // Has to come before the icon lookup, which builds its path from the name. The object is renamed
  // as well, so that both carry the same cleaned name.
  if (item.name.empty()) {
    item.name = CleanName(gameObject->name);
    gameObject->name = item.name;
  }
  item.uiSprite = hw::Sprite::Resource("Icons/" + item.name);
  // Authored items carry their ID in the scene; one made here is new every run.
  if (item.ID.empty()) {
    item.ID = hw::NewGuid();
    item.uID = item.ID;
  } else if (item.uID.empty()) {
    // An authored ID is kept, and uID copies it only when it has no value of its own.
    item.uID = item.ID;
  }
}

void EditorInventoryItem::OnCollisionEnter(const hw::Collision& collision) {
  // The item's own velocity before the impact: the other's minus what the engine reports.
  const glm::vec3 other = collision.rigidbody ? collision.rigidbody->Velocity() : glm::vec3(0.0f);
  // Against something without a rigid body, a relative velocity of (0, 5, 0) gives the item (0,
  // -5, 0), a fall at speed 5.
  velocity_ = other - collision.relativeVelocity;
  HitWithCollider(collision.collider);
}

void EditorInventoryItem::HitWithCollider(hw::Collider* collider) {
  if (!collider) return;
  const InventoryItem& item = inventoryItem;
  AI_Enemy_Controller* enemy = AI_Enemy_Controller::Instance;
  // A body hit implies that the enemy exists. A head hit does not, because the head collider is a
  // separate static, so the head cases test the enemy again.
  const bool body = enemy && enemy->bodyCollider && collider == enemy->bodyCollider;
  const bool head = EnemyHeadCollider::headCollider && collider == EnemyHeadCollider::headCollider;
  // Without a rigid body the item counts as mass 1, here and in ImpactNoise.
  const float mass = item.rigidBody ? item.rigidBody->mass : 1.0f;
  const glm::vec3 momentum = velocity_ * mass;
  M_FPSController* player = M_FPSController::Instance;
  const glm::vec3 playerPos = player ? player->transform->Position() : transform->Position();
  switch (item.type) {
    case InventoryObjType::Tranquilizer:
      // The first hit on the enemy uses up the charge, so a dart that bounces and touches again
      // does not sedate a second time.
      if (body || head) {
        if (item.charged && enemy) enemy->TranquilizerAttack();
        inventoryItem.charged = false;
      }
      // Darts make noise even when they hit the enemy, whereas the default case below returns
      // silently after a body or head hit.
      ImpactNoise(collider, playerPos);
      return;
    case InventoryObjType::StickyDart:
      if (enemy && body) enemy->StickyDartAttackBodyReactions(momentum);
      if (enemy && head) enemy->StickyDartAttackHeadReactions(momentum);
      ImpactNoise(collider, playerPos);
      return;
    default:
      if (body) {
        enemy->BodyAttackReactions(momentum);
        return;
      }
      if (head) {
        if (enemy) enemy->HeadAttackReactions(momentum);
        return;
      }
      // The last argument matters only for a broken window with no walkable point near it. Other
      // items pass the player's last point on the nav mesh, darts the player's position.
      ImpactNoise(collider, player ? player->lastPointOnNavMesh : transform->Position());
  }
}

void EditorInventoryItem::ImpactNoise(hw::Collider* collider, const glm::vec3& fallback) {
  // The limit is inclusive: an item created on frame 10 stays quiet through frame 130. The early
  // return skips everything below, so a window hit in that time does not break.
  if (hw::Time::frameCount - createdFrame_ <= kQuietFrames) return;
  NoiseController* noise = NoiseController::Instance;
  const float mass = inventoryItem.rigidBody ? inventoryItem.rigidBody->mass : 1.0f;
  // Speed times mass times massCoef, capped at 100. Speed 10 with mass 0.5 and the default factor
  // 3 gives 15, which is reported as 0.15.
  const float level = std::clamp(glm::length(velocity_) * mass * massCoef, 0.0f, 100.0f);
  const glm::vec3 at = transform->Position();
  // The collider must not be null here; HitWithCollider has already returned in that case.
  BreakableWindow* window = collider->gameObject->GetComponent<BreakableWindow>();
  if (!window) {
    // The level and the count are updated even when there is no noise controller, so they record
    // impacts and not deliveries.
    lastNoiseLevel_ = level / 100.0f;
    ++noiseCount_;
    if (noise) noise->NoiseInfo(::NoiseInfo(at, lastNoiseLevel_));
    if (inventoryItem.fallSound)
      if (AudioController* audio = AudioController::Instance) audio->Play3DSoundOneShoot(inventoryItem.fallSound, at);
    return;
  }
  window->Break(at);
  // A breaking window is always as loud as possible, however light the impact.
  lastNoiseLevel_ = 1.0f;
  ++noiseCount_;
  hw::NavMeshHit hit;
  // The search is centred 1.5 below the hit, because a window sits above the floor: a hit at
  // height 2 is looked up around 0.5, within a distance of 3.
  if (hw::NavMesh::SamplePosition(at - glm::vec3(0.0f, 1.5f, 0.0f), hit, 3.0f)) {
    if (noise) noise->NoiseInfo(::NoiseInfo(hit.position, 1.0f));
    hw::Log("WindowPos; " + std::to_string(hit.position.x) + ", " + std::to_string(hit.position.y) + ", " +
            std::to_string(hit.position.z));
  } else {
    // Nothing walkable was found, so the noise is placed at the position the caller supplied.
    if (noise) noise->NoiseInfo(::NoiseInfo(fallback, 1.0f));
    hw::Log("PlayerPos");
  }
}
