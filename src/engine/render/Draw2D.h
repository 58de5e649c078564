#pragma once
// Flat drawing in screen pixels for the UI and the developer overlay: textures made from CPU
// pixels and a per-frame list of textured, coloured triangles, drawn after the 3D scene in the
// order submitted. Texture id 0 is a white 1x1 texture for plain colours.
//
// Headless (no GL context) textures still get ids and sizes, so UI code runs the same, and
// Submit only counts what would have been drawn.
#include <cstddef>
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

namespace hw {

struct Vertex2D {
  glm::vec2 pos;   // pixels, top-left origin, y down
  glm::vec2 uv;
  glm::vec4 color;
};

class Draw2D {
 public:
  // RGBA8 pixels, rows top to bottom; null pixels make a transparent texture.
  static uint32_t CreateTexture(int width, int height, const uint8_t* rgba);
  static void UpdateTexture(uint32_t id, int x, int y, int width, int height, const uint8_t* rgba);
  static void DestroyTexture(uint32_t id);
  // A PNG (path relative to the data folder, or absolute); 0 when it cannot be read.
  static uint32_t LoadTexture(const std::string& path);
  static glm::ivec2 TextureSize(uint32_t id);  // {0, 0} for an unknown id
  // Linear (default) or nearest filtering, e.g. nearest for a pixel font.
  static void SetTextureFilter(uint32_t id, bool nearest);

  // Triangles `indices` (m of them, a multiple of 3) into `vertices` (n of them).
  // scissor: x, y (top-left), width, height in pixels; null for none.
  static void Submit(uint32_t textureId, const Vertex2D* vertices, size_t n, const uint16_t* indices, size_t m,
                     const glm::ivec4* scissor = nullptr);
  // One axis-aligned quad, for convenience.
  static void Rect(uint32_t textureId, glm::vec2 min, glm::vec2 max, glm::vec4 color, glm::vec2 uvMin = {0, 0},
                   glm::vec2 uvMax = {1, 1}, const glm::ivec4* scissor = nullptr);

  // What was submitted since the last frame drew (tests read these).
  static size_t PendingTriangles();
  static size_t PendingBatches();
};

}  // namespace hw
