#pragma once
// The trigger volume around a doorway, on the door's own object. It tells the neighbour which
// door he stands in, and shuts an open door behind him when he leaves.
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"
#include "engine/tasks/Event.h"

class DoorController;

class DoorTriggerController : public hw::Component {
 public:
  // The door whose trigger the enemy is in, and that trigger; none when he is in none.
  static hw::Static<DoorController*> currentDoorController;
  static hw::Static<DoorTriggerController*> currentDoorTriggerCOntroller;
  bool playerInThisTrigger = false;
  static inline hw::Event<> enterInDoorTrigger;
  static inline hw::Event<> exitFromDoorTrigger;

  DoorController* Door() const { return doorController; }

  void OnStart() override;
  void OnTriggerEnter(hw::Collider* other) override;
  void OnTriggerExit(hw::Collider* other) override;
  void OnDestroyed() override;

  // Whether a collider belongs to the player's or the enemy's scene object (or a child).
  static bool IsPlayer(const hw::Collider* c);
  static bool IsEnemy(const hw::Collider* c);

 private:
  DoorController* doorController = nullptr;
};
