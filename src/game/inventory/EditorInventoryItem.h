#pragma once
// A pick-up item lying in the scene: owns the item's record, fills in its scene links on
// creation, and turns its collisions into hits on the neighbour or into noise.
#include <cstdint>

#include "engine/scene/Component.h"
#include "game/inventory/InventoryItem.h"

namespace hw {
class Collider;
}

class EditorInventoryItem : public hw::Component {
 public:
  InventoryItem inventoryItem;
  float massCoef = 3.0f;  // factor of the impact noise

  // Fills the record's links (transform, rigid body, weapon, controller, icon), its name from
  // the object, and an ID when it has none.
  void ValidateItem();
  // The item hit rule: darts and thrown things on the neighbour, impact noise elsewhere
  // (a window breaks and is heard from the nearest walkable point below it).
  virtual void HitWithCollider(hw::Collider* collider);

  // The last impact noise this item made (scripted play and tests read them).
  float LastNoiseLevel() const { return lastNoiseLevel_; }
  int NoiseCount() const { return noiseCount_; }

  void OnCreate() override;
  void OnCollisionEnter(const hw::Collision& collision) override;

 private:
  void ImpactNoise(hw::Collider* collider, const glm::vec3& fallback);
  glm::vec3 velocity_{0.0f};  // of the impact being handled
  uint64_t createdFrame_ = 0;
  float lastNoiseLevel_ = 0.0f;
  int noiseCount_ = 0;
};
