#pragma once
// The UI's triangle list for one frame: elements append textured, coloured triangles in
// screen pixels, and runs that share a texture go to Draw2D as one submission. The buffers
// are kept between frames, so a steady HUD allocates nothing.
#include <cstdint>
#include <vector>

#include "engine/render/Draw2D.h"

namespace hw {

class UIDrawList {
 public:
  void Begin();
  // Appends n vertices and m indices (into those n) drawn with a texture.
  void Add(uint32_t texture, const Vertex2D* v, size_t n, const uint16_t* idx, size_t m);
  void Quad(uint32_t texture, const Vertex2D v[4]);
  // Sends what is left; also called whenever the texture or the scissor changes.
  void Flush();
  // The scissor of what follows (pixels: x, y top-left, width, height); null for none.
  void SetScissor(const glm::ivec4* scissor);

  // What is waiting for the next flush (tests read the geometry here).
  const std::vector<Vertex2D>& PendingVertices() const { return verts_; }
  const std::vector<uint16_t>& PendingIndices() const { return idx_; }
  size_t Triangles() const { return triangles_; }
  size_t Submissions() const { return submissions_; }
  // false: build nothing (counts stay 0); the UI still lays out and takes input.
  bool submit = true;
  // Where plain colours sample white: a white texel of the glyph atlas when there is one,
  // so colour quads and texts share a texture and batch together.
  uint32_t whiteTexture = 0;
  glm::vec2 whiteUv{0.5f, 0.5f};

 private:
  std::vector<Vertex2D> verts_;
  std::vector<uint16_t> idx_;
  uint32_t texture_ = 0;
  bool scissorOn_ = false;
  glm::ivec4 scissor_{0};
  size_t triangles_ = 0;
  size_t submissions_ = 0;
};

}  // namespace hw
