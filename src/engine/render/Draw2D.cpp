/*
 * Keeps CPU copies of 2D textures and gathers a frame's triangles into one vertex list, one index
 * list and a list of batches. A texture made from pixels gets its id at once, but its GL object is
 * made only when Resolve asks for it, so ids work without a context and outlive one. Submit
 * appends geometry and extends the last batch when texture and scissor match; ClearFrame empties
 * the lists again. The functions share the single Draw2DState and take no lock.
 */
#include "engine/render/Draw2D.h"

#include <stb_image.h>

#include "engine/render/Picture.h"

#include <algorithm>
#include <cstring>

#include "engine/render/Draw2DState.h"
#include "engine/storage/Paths.h"
#include "engine/system/Log.h"

namespace hw {

namespace render {

// Built on the first call. White is pushed before any id can be handed out, so it takes slot 0,
// and DestroyTexture refuses 0, so that slot is not reused.
Draw2DState& Draw2DState::Get() {
  static Draw2DState s = [] {
    Draw2DState st;
    Texture2D white;
    white.width = white.height = 1;
    white.pixels = {255, 255, 255, 255};
    white.alive = true;
    st.textures.push_back(std::move(white));
    // Room for a full HUD and the overlay at once: the overlay's texts change length with the
    // timings they show, and a frame with a longer one must not grow the lists mid-game.
    st.vertices.reserve(size_t(1) << 16);
    // Six indices for each four vertices, as in quads: 65536 / 4 * 6 = 98304.
    st.indices.reserve((size_t(1) << 16) / 4 * 6);
    return st;
  }();
  return s;
}

// Reuses the id freed last before growing the list. Growing can move the textures, so take a
// Texture2D reference after this call, not before.
uint32_t Draw2DState::NewId() {
  if (!freeIds.empty()) {
    uint32_t id = freeIds.back();
    freeIds.pop_back();
    return id;
  }
  textures.emplace_back();
  return uint32_t(textures.size() - 1);
}

uint32_t Draw2DState::RegisterExternal(GLuint tex, int w, int h, bool flip) {
  uint32_t id = NewId();
  Texture2D& t = textures[id];
  t = Texture2D{};
  t.width = w;
  t.height = h;
  t.gl = tex;
  // Ties the GL name to the current context. Under a later one Resolve gives 0 until
  // UpdateExternal stamps it again.
  t.generation = GLState::generation;
  t.external = true;
  t.flipV = flip;
  t.dirty = false;
  t.alive = true;
  return id;
}

void Draw2DState::UpdateExternal(uint32_t id, GLuint tex, int w, int h) {
  if (id >= textures.size() || !textures[id].external) return;
  textures[id].gl = tex;
  textures[id].width = w;
  textures[id].height = h;
  textures[id].generation = GLState::generation;
}

GLuint Draw2DState::Resolve(uint32_t id) {
  // An unknown or destroyed id falls back to white, so its triangles still draw in their vertex
  // colours.
  if (id >= textures.size() || !textures[id].alive) id = 0;
  Texture2D& t = textures[id];
  if (t.external) return t.generation == GLState::generation ? t.gl : 0;
  // An old name may belong to another object in the new context, so it is forgotten, not deleted,
  // and the CPU copy is uploaded afresh.
  if (t.generation != GLState::generation) {
    t.gl = 0;  // made under an earlier context
    t.dirty = true;
  }
  if (!t.gl) {
    glGenTextures(1, &t.gl);
    t.generation = GLState::generation;
    t.dirty = true;
  }
  if (t.dirty) {
    glBindTexture(GL_TEXTURE_2D, t.gl);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t.pixels.empty() ? nullptr : t.pixels.data());
    // Filtering is applied only together with an upload, which is why SetTextureFilter marks the
    // texture dirty.
    GLint filter = t.nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t.dirty = false;
  }
  return t.gl;
}

// Clearing a vector keeps its capacity, so the room reserved in Get lasts from frame to frame.
void Draw2DState::ClearFrame() {
  vertices.clear();
  indices.clear();
  batches.clear();
  pendingTriangles = 0;
  pendingBatches = 0;
}

}  // namespace render

using render::Draw2DState;
using render::Texture2D;

uint32_t Draw2D::CreateTexture(int width, int height, const uint8_t* rgba) {
  auto& s = Draw2DState::Get();
  width = std::max(width, 1);
  height = std::max(height, 1);
  uint32_t id = s.NewId();
  Texture2D& t = s.textures[id];
  t = Texture2D{};
  t.width = width;
  t.height = height;
  t.pixels.assign(size_t(width) * size_t(height) * 4, 0);
  // The pixels are copied, so the caller may free its own buffer afterwards, as LoadTexture does.
  if (rgba) std::memcpy(t.pixels.data(), rgba, t.pixels.size());
  t.alive = true;
  return id;
}

// Changes the CPU copy first, then sends the same rectangle to GL or leaves a full upload to
// Resolve.
void Draw2D::UpdateTexture(uint32_t id, int x, int y, int width, int height, const uint8_t* rgba) {
  auto& s = Draw2DState::Get();
  if (id == 0 || id >= s.textures.size() || !rgba) return;
  Texture2D& t = s.textures[id];
  if (!t.alive || t.external) return;
  // Clip the rectangle to the texture; rows outside are dropped.
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + width, t.width), y1 = std::min(y + height, t.height);
  if (x0 >= x1 || y0 >= y1) return;
  for (int row = y0; row < y1; ++row) {
    // Source rows stay `width` pixels apart even when clipped. With x = -2 and width = 5, x0 is 0,
    // so each row starts at its third pixel and three are copied.
    const uint8_t* src = rgba + (size_t(row - y) * size_t(width) + size_t(x0 - x)) * 4;
    std::memcpy(t.pixels.data() + (size_t(row) * size_t(t.width) + size_t(x0)) * 4, src, size_t(x1 - x0) * 4);
  }
  if (t.gl && t.generation == render::GLState::generation && !t.dirty && render::GLState::alive) {
    glBindTexture(GL_TEXTURE_2D, t.gl);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The rectangle is read out of the full CPU copy, whose rows are t.width apart. The setting is
    // global to the context, so it must go back to 0 or later uploads would be read with the wrong
    // stride.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, t.width);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                    t.pixels.data() + (size_t(y0) * size_t(t.width) + size_t(x0)) * 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  } else {
    t.dirty = true;
  }
}

void Draw2D::DestroyTexture(uint32_t id) {
  auto& s = Draw2DState::Get();
  if (id == 0 || id >= s.textures.size() || !s.textures[id].alive) return;
  Texture2D& t = s.textures[id];
  // An external texture belongs to whoever registered it, and a name from an earlier context may
  // now mean something else, so neither is deleted.
  if (!t.external && t.gl && t.generation == render::GLState::generation && render::GLState::alive)
    glDeleteTextures(1, &t.gl);
  // Without this a later LoadTexture of the same file would return the freed id.
  if (!t.path.empty()) s.byPath.erase(t.path);
  t = Texture2D{};
  s.freeIds.push_back(id);
}

// Loads are shared by full path but not counted: two callers get the same id, and one
// DestroyTexture ends it for both. A failed read is not remembered, so the next call tries again.
uint32_t Draw2D::LoadTexture(const std::string& path) {
  auto& s = Draw2DState::Get();
  if (path.empty()) return 0;
  std::string full = path[0] == '/' ? path : Paths::DataPath() + "/" + path;
  if (auto it = s.byPath.find(full); it != s.byPath.end()) return it->second;
  int w = 0, h = 0, n = 0;
  stbi_uc* px = LoadDataPixels(full, w, h, n);
  if (!px) {
    LogWarning("Draw2D: cannot read image " + full);
    return 0;
  }
  uint32_t id = CreateTexture(w, h, px);
  stbi_image_free(px);
  s.textures[id].path = full;
  s.byPath[full] = id;
  return id;
}

glm::ivec2 Draw2D::TextureSize(uint32_t id) {
  const Texture2D* t = Draw2DState::Get().Find(id);
  return t ? glm::ivec2(t->width, t->height) : glm::ivec2(0);
}

void Draw2D::SetTextureFilter(uint32_t id, bool nearest) {
  auto& s = Draw2DState::Get();
  if (id == 0 || id >= s.textures.size() || !s.textures[id].alive || s.textures[id].external) return;
  if (s.textures[id].nearest != nearest) {
    s.textures[id].nearest = nearest;
    s.textures[id].dirty = true;
  }
}

void Draw2D::Submit(uint32_t textureId, const Vertex2D* vertices, size_t n, const uint16_t* indices, size_t m,
                    const glm::ivec4* scissor) {
  auto& s = Draw2DState::Get();
  if (!vertices || !indices || n == 0 || m < 3) return;
  // Drops an incomplete last triangle: 8 indices become 6.
  m -= m % 3;
  s.pendingTriangles += m / 3;
  bool sameAsLast = !s.batches.empty() && s.batches.back().texture == textureId &&
                    s.batches.back().hasScissor == (scissor != nullptr) &&
                    (!scissor || s.batches.back().scissor == *scissor);
  // Only the last batch is compared, because merging with an earlier one would change the drawing
  // order.
  if (!sameAsLast) ++s.pendingBatches;
  if (!render::GLState::alive) return;  // headless: nothing to draw it with
  // Indices count from the call's own first vertex, so they are shifted into the shared list:
  // after one quad, 0, 1, 2 becomes 4, 5, 6. The sum is 32-bit, so the frame may pass 65536
  // vertices.
  uint32_t base = uint32_t(s.vertices.size());
  s.vertices.insert(s.vertices.end(), vertices, vertices + n);
  if (sameAsLast) {
    s.batches.back().indexCount += uint32_t(m);
  } else {
    s.batches.push_back({textureId, uint32_t(s.indices.size()), uint32_t(m), scissor ? *scissor : glm::ivec4(0),
                         scissor != nullptr});
  }
  // An index past the end is clamped to the last vertex, so it cannot reach another call's
  // vertices.
  for (size_t i = 0; i < m; ++i) s.indices.push_back(base + std::min<uint32_t>(indices[i], uint32_t(n - 1)));
}

void Draw2D::Rect(uint32_t textureId, glm::vec2 min, glm::vec2 max, glm::vec4 color, glm::vec2 uvMin, glm::vec2 uvMax,
                  const glm::ivec4* scissor) {
  // Corners run top-left, top-right, bottom-right, bottom-left.
  const Vertex2D v[4] = {{{min.x, min.y}, {uvMin.x, uvMin.y}, color},
                         {{max.x, min.y}, {uvMax.x, uvMin.y}, color},
                         {{max.x, max.y}, {uvMax.x, uvMax.y}, color},
                         {{min.x, max.y}, {uvMin.x, uvMax.y}, color}};
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  Submit(textureId, v, 4, idx, 6, scissor);
}

size_t Draw2D::PendingTriangles() { return Draw2DState::Get().pendingTriangles; }
size_t Draw2D::PendingBatches() { return Draw2DState::Get().pendingBatches; }

}  // namespace hw
