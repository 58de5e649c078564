#pragma once
// Expands a level description (data/levels/*.level, format in data/levels/README.md) into
// scene-file objects: rooms become floors and walls cut around their doors and windows,
// stairs become steps, roofs become slopes and gables, fences become panels and posts.
#include <string>

namespace levelbuild {

struct BuildStats {
  int objects = 0;
  int renderers = 0;
  int colliders = 0;
};

// Builds the scene text. On failure returns false and sets error ("file:line: message").
bool BuildLevel(const std::string& text, const std::string& fileName, std::string& sceneText, std::string& error,
                BuildStats* stats = nullptr);

// Reads the file and builds it; the file name in the output header is `displayName`.
bool BuildLevelFile(const std::string& path, const std::string& displayName, std::string& sceneText, std::string& error,
                    BuildStats* stats = nullptr);

}  // namespace levelbuild
