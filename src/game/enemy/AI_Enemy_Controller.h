#pragma once
// The neighbour. Only what the player's side needs is here so far: the one instance, its
// navigation agent, where it believes the player hides, and the catch-up events.
#include "engine/scene/Component.h"
#include "engine/tasks/Event.h"

namespace hw {
class NavMeshAgent;
}
class HidePlace;

class AI_Enemy_Controller : public hw::Component {
 public:
  static inline AI_Enemy_Controller* Instance = nullptr;

  // The catch sequence starts (the player freezes), and ends (the player wakes up elsewhere).
  static inline hw::Event<> catchUPEvent;
  static inline hw::Event<> catchUPFinishEvent;

  // The hiding place the player went into, or none.
  static inline HidePlace* currentHidePlace = nullptr;

  // Authored, or the agent on the same object.
  hw::NavMeshAgent* agent = nullptr;

  void OnCreate() override;
};
