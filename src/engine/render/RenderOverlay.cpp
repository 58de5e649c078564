// The developer overlay (F3): debug lines in the world, then frame times and counts as text.
// stb_easy_font is all static functions; we use only the printer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

#include "engine/render/RendererInternal.h"

namespace hw {

using namespace render_detail;

void Renderer::Impl::DrawLines(const glm::mat4& viewProj) {
  const auto& lines = DebugDraw::Lines();
  if (lines.empty()) return;
  sprites.clear();
  for (const auto& l : lines) {
    sprites.push_back({l.a, {0, 0}, l.color});
    sprites.push_back({l.b, {0, 0}, l.color});
  }
  UploadSprites();
  glUseProgram(spriteProg);
  glUniformMatrix4fv(spriteViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform1i(spriteUseTex, 0);
  glUniform1i(spriteFogMode, 0);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArrays(GL_LINES, 0, GLsizei(sprites.size()));
  ++stats->drawCalls;
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

void Renderer::Impl::Text(float x, float y, const char* text, glm::vec4 color, float scale) {
  // stb_easy_font writes quads of (x, y, z, rgba8) vertices.
  static char buffer[64 * 1024];
  unsigned char c[4] = {255, 255, 255, 255};
  int quads = stb_easy_font_print(0, 0, const_cast<char*>(text), c, buffer, sizeof buffer);
  for (int q = 0; q < quads; ++q) {
    uint16_t base = uint16_t(overlayVerts.size());
    if (overlayVerts.size() + 4 > 65535) return;
    for (int v = 0; v < 4; ++v) {
      const float* f = reinterpret_cast<const float*>(buffer + (q * 4 + v) * 16);
      overlayVerts.push_back({{x + f[0] * scale, y + f[1] * scale}, {0, 0}, color});
    }
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) overlayIdx.push_back(uint16_t(base + i));
  }
}

void Renderer::Impl::DrawOverlay() {
  overlayVerts.clear();
  overlayIdx.clear();
  // Room for every line at once: the texts change length with the timings they show, and a
  // longer one must not grow the lists mid-game.
  if (overlayVerts.capacity() < kOverlayVerts) {
    overlayVerts.reserve(kOverlayVerts);
    overlayIdx.reserve(kOverlayVerts / 4 * 6);
  }
  auto rect = [this](glm::vec2 a, glm::vec2 b, glm::vec4 c) {
    if (overlayVerts.size() + 4 > 65535) return;
    uint16_t base = uint16_t(overlayVerts.size());
    overlayVerts.push_back({{a.x, a.y}, {0, 0}, c});
    overlayVerts.push_back({{b.x, a.y}, {0, 0}, c});
    overlayVerts.push_back({{b.x, b.y}, {0, 0}, c});
    overlayVerts.push_back({{a.x, b.y}, {0, 0}, c});
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) overlayIdx.push_back(uint16_t(base + i));
  };
  // Readable on a laptop and on a 4K screen alike: one unit per 540 rows.
  const float s = std::max(1.0f, std::round(float(Screen::height) / 540.0f));
  const float line = 10.0f * s;
  const auto& texts = DebugDraw::Texts();
  const float width = 300.0f * s;
  const float graphH = 40.0f * s;
  float height = line * (3.0f + float(texts.size())) + graphH + 16.0f * s;
  rect({8 * s, 8 * s}, {8 * s + width, 8 * s + height}, {0, 0, 0, 0.6f});

  // Frame-time graph: bars of the last frames, 33 ms to the top; a line at 16.7 ms.
  float gx = 12 * s, gy = 12 * s + graphH, barW = (width - 8 * s) / float(kGraphFrames);
  for (int i = 0; i < kGraphFrames; ++i) {
    float ms = frameTimes[(frameCursor + i) % kGraphFrames];
    float hgt = std::min(ms / 33.3f, 1.0f) * graphH;
    glm::vec4 c = ms <= 17.5f ? glm::vec4(0.3f, 0.9f, 0.3f, 0.9f) : ms <= 34.0f ? glm::vec4(0.95f, 0.8f, 0.2f, 0.9f)
                                                                                 : glm::vec4(0.95f, 0.3f, 0.2f, 0.9f);
    rect({gx + float(i) * barW, gy - hgt}, {gx + float(i + 1) * barW - 1, gy}, c);
  }
  rect({gx, gy - graphH * 0.5f}, {gx + width - 8 * s, gy - graphH * 0.5f + 1}, {1, 1, 1, 0.4f});

  char buf[160];
  float avg = 0;
  for (float f : frameTimes) avg += f;
  avg /= float(kGraphFrames);
  float y = gy + 6 * s;
  std::snprintf(buf, sizeof buf, "FPS %.1f   frame %.2f ms   cpu %.2f ms", avg > 0 ? 1000.0f / avg : 0.0f, stats->frameMs,
                stats->cpuMs);
  Text(12 * s, y, buf, {1, 1, 1, 1}, s);
  y += line;
  std::snprintf(buf, sizeof buf, "draw calls %d   triangles %d", stats->drawCalls, stats->triangles);
  Text(12 * s, y, buf, {1, 1, 1, 1}, s);
  y += line;
  std::snprintf(buf, sizeof buf, "cameras %d   static batches %d   lights %d", stats->cameras, stats->staticBatches,
                int(lights.size()) + (sun ? 1 : 0));
  Text(12 * s, y, buf, {0.8f, 0.8f, 0.8f, 1}, s);
  y += line;
  for (const auto& t : texts) {
    Text(12 * s, y, t.c_str(), {0.9f, 0.9f, 0.6f, 1}, s);
    y += line;
  }
  if (overlayIdx.empty()) return;
  // The overlay goes through the same 2D path, after everything else.
  Draw2D::Submit(0, overlayVerts.data(), overlayVerts.size(), overlayIdx.data(), overlayIdx.size());
}

}  // namespace hw
