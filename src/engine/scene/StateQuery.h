#pragma once
// Reads live state by path, for scripted play and state dumps:
//   "Neighbour/AI_Enemy_Controller.state"   a field of a component on an object (by path)
//   "M_FPSController.hiden"                 a registered static field
//   "Player.position" / ".active" / ".activeSelf" / ".parent" / ".localPosition" / ".rotation"
//   "settings.Language"                     the settings store
//   "quests.active"                         a registered query
#include <optional>
#include <string>

#include "engine/scene/Value.h"

namespace hw {

class GameObject;

struct StateQueryResult {
  bool found = false;
  StateValue value;
  std::string error;  // why the path names nothing
};

StateQueryResult QueryState(const std::string& path);

// Every object (path, active flag, world position) and every exposed field, as JSON.
std::string DumpStateJson();

}  // namespace hw
