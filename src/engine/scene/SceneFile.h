#pragma once
// The text format of authored scenes (data/scenes/*.scene; described in data/scenes/README.md).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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
  // One line, with control bytes, stray BOMs and broken UTF-8 shown escaped.
  std::string ToString() const;
};

// What a scene file may hold. Objects and lists together nest at most kMaxNesting deep, so
// neither parsing nor building the objects can run out of stack.
inline constexpr int kSceneMaxNesting = 100;
inline constexpr size_t kSceneMaxFileBytes = size_t(8) << 20;

// Where includes may come from: regular files under `root` (symlinks resolved first), each at
// most maxFileBytes, all of them together at most maxTotalBytes, at most maxDepth deep.
struct SceneIncludes {
  std::string root;
  size_t maxFileBytes = kSceneMaxFileBytes;
  size_t maxTotalBytes = size_t(32) << 20;
  int maxFiles = 1000;
  int maxDepth = 8;
};

// Parses one scene file. `include "other.scene"` lines (relative to the including file's
// folder) are read as `includes` allows; null refuses includes.
std::optional<SceneDoc> ParseSceneText(const std::string& text, const std::string& fileName, SceneParseError& err,
                                       const SceneIncludes* includes = nullptr);

// Reads a scene file: a regular file of at most maxBytes (never blocks on a FIFO or device).
bool ReadSceneFile(const std::string& path, size_t maxBytes, std::string& text, std::string& err);

// `text` with bytes that would garble a one-line message escaped: control bytes and DEL as
// \xNN, a BOM as \uFEFF, bytes that are not UTF-8 as \xNN.
std::string EscapeForMessage(std::string_view text);

}  // namespace hw
