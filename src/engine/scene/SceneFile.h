#pragma once
// The text format of authored scenes (data/scenes/*.scene; described in data/scenes/README.md).
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/Value.h"

namespace hw {

struct SceneFieldDesc {
  std::string name;
  SceneValue value;
  int line = 0;
};

struct SceneComponentDesc {
  std::string type;
  int line = 0;
  bool enabled = true;
  std::vector<SceneFieldDesc> fields;
};

struct SceneObjectDesc {
  std::string name;
  std::string file;
  int line = 0;
  std::string tag;
  int layer = 0;
  bool active = true;
  glm::vec3 position{0.0f};
  glm::vec3 rotation{0.0f};  // Euler degrees
  glm::vec3 scale{1.0f};
  std::vector<SceneComponentDesc> components;
  std::vector<SceneObjectDesc> children;
};

struct SceneDoc {
  std::string name;
  std::vector<SceneObjectDesc> roots;
};

struct SceneParseError {
  std::string file;
  int line = 0;
  std::string message;
  std::string ToString() const { return file + ":" + std::to_string(line) + ": " + message; }
};

// Parses one scene file. `include "other.scene"` lines are read through `readInclude`
// (relative to the including file's folder); null disables includes.
using IncludeReader = std::optional<std::string> (*)(const std::string& path);
std::optional<SceneDoc> ParseSceneText(const std::string& text, const std::string& fileName, SceneParseError& err,
                                       IncludeReader readInclude = nullptr, int depth = 0);

}  // namespace hw
