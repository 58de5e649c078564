// The sun's shadow map, fitted to what the main camera sees: a sphere round the near part of
// its view (shorter from inside a room, where the sun only comes through the windows).
#include "engine/render/RendererInternal.h"

namespace hw {

using namespace render_detail;

void Renderer::Impl::ShadowPass(const Camera* main) {
  shadowsOn = false;
  if (!sun || !sun->shadows || !main) return;
  // The map follows the sun in steps of a quarter degree: the day turns it a little every
  // frame, and a step that small moves no shadow edge by a texel in view.
  const glm::vec3 sunNow = glm::normalize(sun->transform->Forward());
  if (glm::dot(sunNow, shadowSunDir) < 0.99999f) shadowSunDir = sunNow;
  const glm::vec3 dir = shadowSunDir;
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
  shadowFrustum = fr;

  // Unchanged fit, sun and casters: last frame's map still holds.
  uint64_t key = HashBytes(kHashSeed, &shadowVP, sizeof shadowVP);
  for (const auto& b : batches) {
    if (b.counts.empty() || !b.castShadows || !fr.Intersects(b.bounds)) continue;
    const uintptr_t id[2] = {reinterpret_cast<uintptr_t>(b.mesh.get()), uintptr_t(b.mesh->version)};
    key = HashBytes(key, id, sizeof id);
    key = HashBytes(key, b.counts.data(), b.counts.size() * sizeof(GLsizei));
    key = HashBytes(key, b.offsets.data(), b.offsets.size() * sizeof(const void*));
  }
  // The moving casters the map reaches (the characters elsewhere in the town do not count),
  // and the texels to put back from the town's depth and draw again: where one that changed
  // was and is. The rest of the live map still holds.
  const glm::ivec4 none(shadowSize, shadowSize, 0, 0);  // x0, y0, x1, y1
  auto grow = [](glm::ivec4& r, const glm::ivec4& a) {
    r = glm::ivec4(std::min(r.x, a.x), std::min(r.y, a.y), std::max(r.z, a.z), std::max(r.w, a.w));
  };
  auto rectOf = [&](const Bounds& b) {
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 p((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
      const glm::vec2 t = (glm::vec2(shadowVP * glm::vec4(p, 1.0f)) * 0.5f + 0.5f) * float(shadowSize);
      lo = glm::min(lo, t);
      hi = glm::max(hi, t);
    }
    return glm::ivec4(std::max(int(std::floor(lo.x)) - 2, 0), std::max(int(std::floor(lo.y)) - 2, 0),
                      std::min(int(std::ceil(hi.x)) + 2, shadowSize), std::min(int(std::ceil(hi.y)) + 2, shadowSize));
  };
  const bool staticSame = staticShadowCached && key == staticShadowKey && shadowCached;
  glm::ivec4 restore = none;
  for (auto& g : dynamic) {
    const bool in = g.members > 0 && g.key.castShadows && fr.Intersects(g.mesh.bounds);
    const glm::ivec4 now = in ? rectOf(g.mesh.bounds) : none;
    if (in != g.inShadow || (in && g.shapeKey != g.shadowKey)) {
      if (g.inShadow) grow(restore, g.shadowRect);
      grow(restore, now);
    }
    g.inShadow = in;
    g.shadowKey = g.shapeKey;
    g.shadowRect = now;
  }
  uint64_t itemsKey = kHashSeed;
  glm::ivec4 itemsRect = none;
  for (const auto& it : items) {
    if (!it.castShadows || it.material->Transparent() || !fr.Intersects(it.bounds)) continue;
    const uintptr_t id[2] = {reinterpret_cast<uintptr_t>(it.mesh), uintptr_t(it.mesh->version)};
    itemsKey = HashBytes(HashBytes(itemsKey, &it.model, sizeof it.model), id, sizeof id);
    grow(itemsRect, rectOf(it.bounds));
  }
  if (itemsKey != shadowItemsKey) {
    grow(restore, shadowItemsRect);
    grow(restore, itemsRect);
  }
  shadowItemsKey = itemsKey;
  shadowItemsRect = itemsRect;
  shadowsOn = true;
  if (staticSame && (restore.x >= restore.z || restore.y >= restore.w)) return;
  if (!staticSame) restore = glm::ivec4(0, 0, shadowSize, shadowSize);

  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(depthProg);
  lit = nullptr;
  glUniformMatrix4fv(depthViewProj, 1, GL_FALSE, glm::value_ptr(shadowVP));
  const glm::mat4 identity(1.0f);
  glUniformMatrix4fv(depthModel, 1, GL_FALSE, glm::value_ptr(identity));
  glViewport(0, 0, shadowSize, shadowSize);
  glDisable(GL_SCISSOR_TEST);
  if (!(staticShadowCached && key == staticShadowKey)) {
    glBindFramebuffer(GL_FRAMEBUFFER, staticShadowFbo);
    glClear(GL_DEPTH_BUFFER_BIT);
    for (auto& b : batches) {
      if (b.counts.empty() || !b.castShadows || !fr.Intersects(b.bounds)) continue;
      glBindVertexArray(b.mesh->gpu->vao);
      glMultiDrawElements(GL_TRIANGLES, b.counts.data(), GL_UNSIGNED_INT, b.offsets.data(), GLsizei(b.counts.size()));
      ++stats->drawCalls;
    }
    staticShadowKey = key;
    staticShadowCached = true;
  }
  // The town's depth where the live map is to change, then what moves, drawn there only.
  glEnable(GL_SCISSOR_TEST);
  glScissor(restore.x, restore.y, restore.z - restore.x, restore.w - restore.y);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, staticShadowFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo);
  glBlitFramebuffer(restore.x, restore.y, restore.z, restore.w, restore.x, restore.y, restore.z, restore.w,
                    GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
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
  shadowCached = true;
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

}  // namespace hw
