#pragma once
// What a surface looks like: colour, optional PNG texture, emission. Shared between renderers
// via std::shared_ptr; a renderer's SetColor makes its own copy first when the material is shared.
#include <memory>
#include <string>

#include <glm/glm.hpp>

namespace hw {

struct GpuTexture;  // the renderer's upload; opaque here

struct Material {
  std::string name;
  glm::vec4 color{1.0f};       // alpha below 1 draws blended, after the opaque pass
  std::string texture;         // PNG path relative to the data folder (or absolute); empty: none
  glm::vec3 emission{0.0f};    // added after lighting, unaffected by fog darkening
  glm::vec2 textureScale{1.0f};
  bool enabled = true;         // a switched-off material draws nothing
  bool unlit = false;          // colour (and texture) only, no lighting
  bool doubleSided = false;

  // Bumped by setters that change how batches using it look; static batches rebuild on it.
  uint32_t version = 1;
  void SetColor(const glm::vec4& c) {
    color = c;
    ++version;
  }
  void SetEmission(const glm::vec3& e) {
    emission = e;
    ++version;
  }
  void SetEnabled(bool on) {
    enabled = on;
    ++version;
  }
  bool Transparent() const { return color.a < 0.999f; }
  mutable std::shared_ptr<GpuTexture> gpuTexture;  // set by the renderer

  static std::shared_ptr<Material> Create(const glm::vec4& color = glm::vec4(1.0f)) {
    auto m = std::make_shared<Material>();
    m->color = color;
    return m;
  }
};

}  // namespace hw
