#pragma once
// Private to the render module: Draw2D's textures and this frame's triangle list, which the
// renderer uploads and draws.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Draw2D.h"
#include "engine/render/RenderGL.h"

namespace hw::render {

struct Texture2D {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // CPU copy, so a new context can upload it again
  GLuint gl = 0;
  uint32_t generation = 0;
  bool dirty = true;
  bool nearest = false;
  bool external = false;  // a render target's colour; not owned, no pixels
  bool flipV = false;     // stored bottom row first
  bool alive = false;
  std::string path;       // when loaded from a file
};

struct Batch2D {
  uint32_t texture;
  uint32_t firstIndex;
  uint32_t indexCount;
  glm::ivec4 scissor;
  bool hasScissor;
};

struct Draw2DState {
  std::vector<Texture2D> textures;  // by id; 0 is white
  std::vector<uint32_t> freeIds;
  std::unordered_map<std::string, uint32_t> byPath;
  std::vector<Vertex2D> vertices;
  std::vector<uint32_t> indices;
  std::vector<Batch2D> batches;
  size_t pendingTriangles = 0;
  size_t pendingBatches = 0;

  static Draw2DState& Get();
  uint32_t NewId();
  uint32_t RegisterExternal(GLuint tex, int w, int h, bool flipV);
  void UpdateExternal(uint32_t id, GLuint tex, int w, int h);
  // The GL texture for an id, uploading it first when needed; 0 for an unknown id.
  GLuint Resolve(uint32_t id);
  const Texture2D* Find(uint32_t id) const {
    return id < textures.size() && textures[id].alive ? &textures[id] : nullptr;
  }
  void ClearFrame();
};

}  // namespace hw::render
