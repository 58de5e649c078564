// Particles as camera-facing sprites, batched per system.
#include "engine/render/RendererInternal.h"

namespace hw {

using namespace render_detail;

// The sprite list into the sprite buffer (particles and the overlay's lines share it), growing
// the buffer only when a frame needs more than ever before.
void Renderer::Impl::UploadSprites() {
  glBindVertexArray(spriteVao);
  glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
  size_t bytes = sprites.size() * sizeof(SpriteVertex);
  // A larger list at least doubles the buffer, so a steadily growing one reallocates rarely: at
  // 1000 bytes, a need of 1100 makes it 2000, and a need of 5000 makes it 5000. The new storage
  // starts undefined and is filled below.
  if (bytes > spriteVboBytes) {
    spriteVboBytes = std::max(bytes, spriteVboBytes * 2);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(spriteVboBytes), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), sprites.data());
}

void Renderer::Impl::DrawParticles(const glm::mat4& view, const glm::mat4& viewProj, const glm::vec3& camPos) {
  // Camera-facing quads: the view's right and up axes in world space.
  glm::vec3 right(view[0][0], view[1][0], view[2][0]);
  glm::vec3 up(view[0][1], view[1][1], view[2][1]);
  sprites.clear();
  spriteRanges.clear();
  auto& blends = spriteBlends;
  blends.clear();
  // Room for 16384 quads, shared by all systems. Once it is full, the remaining particles are
  // dropped, and a system that added none gets no range below.
  const size_t maxVerts = 16384 * 4;
  for (ParticleSystem* ps : ParticleSystem::All()) {
    if (!ps->IsActiveAndEnabled() || ps->ParticleCount() == 0) continue;
    size_t first = sprites.size();
    for (const auto& p : ps->Particles()) {
      if (sprites.size() + 4 > maxVerts) break;
      glm::vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
      sprites.push_back({p.position - r - u, {0, 0}, p.color});
      sprites.push_back({p.position + r - u, {1, 0}, p.color});
      sprites.push_back({p.position + r + u, {1, 1}, p.color});
      sprites.push_back({p.position - r + u, {0, 1}, p.color});
    }
    if (sprites.size() > first) {
      // First vertex and vertex count. The blend list is pushed in step, so one index serves both.
      spriteRanges.push_back({first, sprites.size() - first});
      blends.push_back(ps->blend);
    }
  }
  if (sprites.empty()) return;
  UploadSprites();
  // The element buffer binding is part of the vertex array's state, so this must follow
  // UploadSprites, which binds spriteVao.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, spriteIbo);
  glUseProgram(spriteProg);
  glUniformMatrix4fv(spriteViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform1i(spriteUseTex, 1);
  glUniform1i(spriteTex, 0);
  glUniform3fv(spriteCamPos, 1, glm::value_ptr(camPos));
  // Zero means no fog, so the modes shift up by one: Linear is sent as 1, ExponentialSquared as 3.
  glUniform1i(spriteFogMode, RenderSettings::fogEnabled ? 1 + int(RenderSettings::fogMode.Get()) : 0);
  glm::vec3 fogParams(RenderSettings::fogStart.Get(), RenderSettings::fogEnd.Get(), RenderSettings::fogDensity.Get());
  glUniform3fv(spriteFogParams, 1, glm::value_ptr(fogParams));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, particleTex);
  glEnable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  // Particles are not sorted here; one that wrote depth could hide another drawn after it.
  glDepthMask(GL_FALSE);
  for (size_t i = 0; i < spriteRanges.size(); ++i) {
    if (blends[i] == ParticleBlend::Additive)
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLsizei quads = GLsizei(spriteRanges[i].second / 4);
    // The indices are read from the start each time and the base vertex moves them to this
    // system's quads. Ten particles after a system of three start at vertex 12 and draw 60
    // indices.
    glDrawElementsBaseVertex(GL_TRIANGLES, quads * 6, GL_UNSIGNED_INT, nullptr, GLint(spriteRanges[i].first));
    ++stats->drawCalls;
    stats->triangles += quads * 2;
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
}

}  // namespace hw
