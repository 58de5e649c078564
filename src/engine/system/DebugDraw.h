#pragma once
// Lines for the developer overlay. Any module may add lines each frame while it is on;
// the renderer draws and clears them.
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace hw {

struct DebugLine {
  glm::vec3 a, b;
  glm::vec4 color;
};

class DebugDraw {
 public:
  static inline bool enabled = false;
  static void Line(const glm::vec3& a, const glm::vec3& b, const glm::vec4& color) {
    if (enabled) Lines().push_back({a, b, color});
  }
  static std::vector<DebugLine>& Lines() {
    static std::vector<DebugLine> lines;
    return lines;
  }
  // Text lines for the overlay's panel ("Enemy: Pursuit").
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }
};

}  // namespace hw
