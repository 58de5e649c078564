#pragma once
// A place where the neighbour sits down: a bed (sleepPlace) or a seat before the television.
// While he stands in its trigger volume the class-level state says where to sit.
#include "engine/scene/Component.h"
#include "engine/scene/Static.h"

namespace hw {
class GameObject;
class NavMeshObstacle;
class Transform;
class Collider;
}  // namespace hw

class SleepTrigger : public hw::Component {
 public:
  static inline hw::Static<bool> onSleepZone{"SleepTrigger.onSleepZone", false};
  static inline hw::Static<hw::Transform*> sleepPoint{nullptr};
  static inline hw::Static<SleepTrigger*> currentSleepTrigger{nullptr};

  bool sleepPlace = false;
  hw::GameObject* interactObj = nullptr;  // shown while he sits here

  void OnStart() override;
  void OnTriggerEnter(hw::Collider* other) override;
  void OnTriggerExit(hw::Collider* other) override;

  // The neighbour arrives at, leaves, this place (what the trigger calls).
  void Enter();
  void Exit();

 private:
  hw::Transform* thisSleepPoint = nullptr;
  hw::NavMeshObstacle* obstacle = nullptr;
};
