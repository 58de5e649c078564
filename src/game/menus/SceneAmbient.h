#pragma once
// The scene's ambient light and fog, authored on one object and applied when the scene is
// built. The game clock tints the equator and ground colours from then on; leaving the scene
// puts the engine's defaults back, so the next scene starts from a known light.
#include <glm/glm.hpp>

#include "engine/scene/Component.h"

class SceneAmbient : public hw::Component {
 public:
  bool trilight = true;  // sky, equator and ground colours; false: one flat colour (skyColor)
  glm::vec4 skyColor{0.52f, 0.58f, 0.68f, 1.0f};
  glm::vec4 equatorColor{0.42f, 0.42f, 0.4f, 1.0f};
  glm::vec4 groundColor{0.2f, 0.18f, 0.14f, 1.0f};
  float intensity = 1.0f;
  bool fog = false;
  glm::vec4 fogColor{0.62f, 0.68f, 0.74f, 1.0f};
  float fogStart = 40.0f;
  float fogEnd = 190.0f;

  void Apply();
  void OnCreate() override;
};
