#pragma once
// Reads live state by path, for scripted play and state dumps:
//   "Enemy/AI_Enemy_Controller.state"       a field of a component on an object (by path)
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

// Tests only (scripted play): writes an authored field of a component on an object,
// "Object/Path/Component.field", through the field's own scene-file binding, so the value is
// spelt as in a scene file. Calls a registered method, "Object/Path/Component.Method", with
// its arguments spelt as words. False with a message when the path names nothing or the
// value or arguments do not fit.
bool WriteState(const std::string& path, const SceneValue& value, std::string& error);
bool CallMethod(const std::string& path, const std::vector<std::string>& args, std::string& error);

// Every object (path, active flag, world position) and every exposed field, as JSON.
std::string DumpStateJson();

}  // namespace hw
