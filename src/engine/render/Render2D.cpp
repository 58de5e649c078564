// The Draw2D list: the HUD's rectangles, pictures and text, drawn last over the scene.
#include "engine/render/RendererInternal.h"

namespace hw {

using namespace render_detail;

// Uploads all vertices and indices once, then issues one draw per batch in list order, so later
// batches cover earlier ones.
void Renderer::Impl::Draw2DList() {
  auto& d2 = render::Draw2DState::Get();
  if (d2.batches.empty()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glViewport(0, 0, sceneW, sceneH);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so the target stays opaque: 0.5 drawn over 1 gives 0.5 + 1 * 0.5 =
  // 1.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(uiProg);
  glUniform2f(uiScreen, float(sceneW), float(sceneH));
  glUniform1i(uiTex, 0);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(d2.vertices.size() * sizeof(Vertex2D)), d2.vertices.data(), GL_STREAM_DRAW);
  // The index buffer binding belongs to the bound vertex array, so uiVao must be bound first.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d2.indices.size() * sizeof(uint32_t)), d2.indices.data(), GL_STREAM_DRAW);
  glActiveTexture(GL_TEXTURE0);
  for (const auto& b : d2.batches) {
    GLuint tex = d2.Resolve(b.texture);
    const render::Texture2D* t = d2.Find(b.texture);
    glUniform1i(uiFlipV, t && t->flipV ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, tex);
    if (b.hasScissor) {
      glEnable(GL_SCISSOR_TEST);
      // Scissors are measured from the top but GL counts from the bottom: with sceneH 720, y 100
      // and height 50 start at 570. Negative sizes are a GL error, hence the clamp.
      glScissor(b.scissor.x, sceneH - b.scissor.y - b.scissor.w, std::max(b.scissor.z, 0), std::max(b.scissor.w, 0));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glDrawElements(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(uintptr_t(b.firstIndex) * sizeof(uint32_t)));
    ++stats->drawCalls;
    stats->triangles += int(b.indexCount / 3);
  }
  // Left on, the last batch's scissor would clip later draws and clears.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

}  // namespace hw
