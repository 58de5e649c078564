// The sun's shadow map, fitted to what the main camera sees: a sphere round the near part of
// its view (shorter from inside a room, where the sun only comes through the windows).
#include "engine/render/RendererInternal.h"

namespace hw {

using namespace render_detail;

void Renderer::Impl::ShadowPass(const Camera* main) {
  shadowsOn = false;
  if (!sun || !sun->shadows || !main) return;
  glm::vec3 dir = glm::normalize(sun->transform->Forward());
  const glm::vec3 eye = main->transform->Position();
  const bool indoors = !cells.empty() && RegionOf(eye) != OutsideRegion();
  const float reach = std::min(main->farClip, indoors ? shadowDistanceIndoors : shadowDistance);
  // The sphere round the view between the eye and `reach`: it does not change size as the
  // camera turns, so shadow edges hold still. Its radius is rounded up to whole metres.
  const float tanY = std::tan(glm::radians(main->fieldOfView) * 0.5f);
  const float aspect = std::max(main->Aspect(), 1e-3f);
  const float farHalf = reach * tanY * std::sqrt(1.0f + aspect * aspect);
  const float along = std::min(reach, (reach * reach + farHalf * farHalf) / (2.0f * reach));
  glm::vec3 centre = eye + main->transform->Forward() * along;
  const float radius = std::ceil(std::max(glm::length(glm::vec2(reach - along, farHalf)), along));
  // Snap to shadow texels so the edges do not crawl as the camera moves.
  float texel = 2.0f * radius / float(shadowSize);
  glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  glm::mat4 view = glm::lookAtLH(glm::vec3(0.0f), dir, up);
  glm::vec3 lc = glm::vec3(view * glm::vec4(centre, 1.0f));
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  lc.z = std::floor(lc.z);  // the depth range is 300 m deep: a metre's step is never seen, and it lets the map be kept
  glm::mat4 proj = glm::orthoLH_NO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, lc.z - 150.0f, lc.z + 150.0f);
  shadowVP = proj * view;
  Frustum fr;
  fr.From(shadowVP);

  // Unchanged fit, sun and casters: last frame's map still holds.
  uint64_t key = HashBytes(casterKey, &shadowVP, sizeof shadowVP);
  for (const auto& b : batches) {
    if (b.counts.empty() || !b.castShadows || !fr.Intersects(b.bounds)) continue;
    const uintptr_t id[2] = {reinterpret_cast<uintptr_t>(b.mesh.get()), uintptr_t(b.mesh->version)};
    key = HashBytes(key, id, sizeof id);
    key = HashBytes(key, b.counts.data(), b.counts.size() * sizeof(GLsizei));
    key = HashBytes(key, b.offsets.data(), b.offsets.size() * sizeof(const void*));
  }
  shadowsOn = true;
  if (shadowCached && key == shadowKey) return;
  shadowKey = key;
  shadowCached = true;

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, shadowSize, shadowSize);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(depthProg);
  glUniformMatrix4fv(depthViewProj, 1, GL_FALSE, glm::value_ptr(shadowVP));
  const glm::mat4 identity(1.0f);
  glUniformMatrix4fv(depthModel, 1, GL_FALSE, glm::value_ptr(identity));
  for (auto& b : batches) {
    if (b.counts.empty() || !b.castShadows || !fr.Intersects(b.bounds)) continue;
    glBindVertexArray(b.mesh->gpu->vao);
    glMultiDrawElements(GL_TRIANGLES, b.counts.data(), GL_UNSIGNED_INT, b.offsets.data(), GLsizei(b.counts.size()));
    ++stats->drawCalls;
  }
  for (auto& g : dynamic) {
    if (g.members == 0 || !g.key.castShadows || !fr.Intersects(g.mesh.bounds)) continue;
    glBindVertexArray(g.mesh.gpu->vao);
    glDrawElements(GL_TRIANGLES, g.mesh.gpu->indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats->drawCalls;
  }
  for (auto& it : items) {
    if (!it.castShadows || it.material->Transparent() || !fr.Intersects(it.bounds)) continue;
    glUniformMatrix4fv(depthModel, 1, GL_FALSE, glm::value_ptr(it.model));
    glBindVertexArray(it.mesh->gpu->vao);
    glDrawElements(GL_TRIANGLES, it.mesh->gpu->indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats->drawCalls;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

}  // namespace hw
