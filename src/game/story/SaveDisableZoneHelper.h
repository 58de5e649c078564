#pragma once
// The trigger volume of the children's rescue: while the player stands in it, saving is
// suspended, so that a restart puts the player back where the zone was entered.
//
// The quest line and the player are not this class's to know; they plug in through the
// hooks below (each may stay unset, which makes the zone do nothing).
#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Static.h"

class SaveDisableZoneHelper : public hw::Component {
 public:
  // Read by every save point and by the per-frame copy of the player's pose.
  static inline hw::Static<bool> saveDisabled{"SaveDisableZoneHelper.saveDisabled", false};

  // The quest the zone works in.
  static constexpr const char* kQuest = "SaveChildrens";

  // Set by the quest line: whether the named quest is running now.
  static inline hw::Static<std::function<bool(const std::string& questName)>> isQuestRunning{{}};
  // Set by the quest line: activates the scene object of every child it drives.
  static inline hw::Static<std::function<void()>> activateChildren{{}};
  // Set by the player controller: whether a collider is the player's own.
  static inline hw::Static<std::function<bool(hw::Collider* other)>> isPlayerCollider{{}};

  void OnTriggerEnter(hw::Collider* other) override;
  void OnTriggerExit(hw::Collider* other) override;

 private:
  bool Applies(hw::Collider* other) const;
};
