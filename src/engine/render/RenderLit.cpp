// One camera's lit pass: lights gathered, materials set, opaque then transparent renderers.
#include "engine/render/RendererInternal.h"

namespace hw {

using namespace render_detail;

void Renderer::Impl::GatherLights() {
  lights.clear();
  sun = nullptr;
  for (Light* l : Light::All()) {
    if (!l->IsLit()) continue;
    if (l->type == LightType::Directional) {
      // One sun: the brightest directional light.
      if (!sun || l->intensity > sun->intensity) sun = l;
      continue;
    }
    LightData d;
    d.pos = l->transform->Position();
    d.range = std::max(l->range, 1e-3f);
    d.color = glm::vec3(l->color) * l->intensity;
    d.type = l->type == LightType::Spot ? 2.0f : 1.0f;
    d.dir = l->transform->Forward();
    d.cosOuter = std::cos(glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f));
    lights.push_back(d);
  }
}

void Renderer::Impl::SetMaterial(const Material& m, const Material*& current) {
  if (current == &m) return;
  current = &m;
  glUniform4fv(lit.color, 1, glm::value_ptr(m.color));
  glUniform3fv(lit.emission, 1, glm::value_ptr(m.emission));
  GLuint tex = TextureFor(m);
  glUniform1i(lit.useTex, tex ? 1 : 0);
  if (tex) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
  }
  glUniform2fv(lit.texScale, 1, glm::value_ptr(m.textureScale));
  glUniform1i(lit.unlit, m.unlit ? 1 : 0);
  if (m.doubleSided)
    glDisable(GL_CULL_FACE);
  else
    glEnable(GL_CULL_FACE);
}

void Renderer::Impl::DrawCamera(Camera& cam, bool toScreen) {
  glm::vec4 px = cam.PixelRect();
  int targetH;
  if (toScreen) {
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    targetH = sceneH;
  } else {
    EnsureTarget(*cam.targetTexture);
    glBindFramebuffer(GL_FRAMEBUFFER, cam.targetTexture->gpu->fbo);
    targetH = cam.targetTexture->height;
  }
  // GL counts rows from the bottom.
  GLint vx = GLint(std::lround(px.x)), vw = GLint(std::lround(px.z)), vh = GLint(std::lround(px.w));
  GLint vy = targetH - GLint(std::lround(px.y)) - vh;
  glViewport(vx, vy, vw, vh);
  glEnable(GL_SCISSOR_TEST);
  glScissor(vx, vy, vw, vh);
  glDepthMask(GL_TRUE);
  if (cam.clearColor) {
    glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  if (cam.clearColor) DrawSky(cam);  // behind everything; RenderSky.cpp

  const glm::mat4 view = cam.ViewMatrix();
  const glm::mat4 viewProj = cam.ProjectionMatrix() * view;
  const glm::vec3 camPos = cam.transform->Position();
  Frustum fr;
  fr.From(viewProj);

  glUseProgram(lit.id);
  glUniformMatrix4fv(lit.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform3fv(lit.camPos, 1, glm::value_ptr(camPos));
  glm::vec3 sky, eq, ground;
  if (RenderSettings::ambientMode == AmbientMode::Flat) {
    sky = eq = ground = RenderSettings::ambientColor;
  } else {
    sky = RenderSettings::ambientSkyColor;
    eq = RenderSettings::ambientEquatorColor;
    ground = RenderSettings::ambientGroundColor;
  }
  float ai = RenderSettings::ambientIntensity;
  sky *= ai;
  eq *= ai;
  ground *= ai;
  glUniform3fv(lit.ambSky, 1, glm::value_ptr(sky));
  glUniform3fv(lit.ambEquator, 1, glm::value_ptr(eq));
  glUniform3fv(lit.ambGround, 1, glm::value_ptr(ground));
  glm::vec3 sunDir(0, -1, 0), sunColor(0);
  if (sun) {
    sunDir = glm::normalize(sun->transform->Forward());
    sunColor = glm::vec3(sun->color) * sun->intensity;
  }
  glUniform3fv(lit.sunDir, 1, glm::value_ptr(sunDir));
  glUniform3fv(lit.sunColor, 1, glm::value_ptr(sunColor));
  glUniform1i(lit.shadows, shadowsOn ? 1 : 0);
  glUniformMatrix4fv(lit.shadowVP, 1, GL_FALSE, glm::value_ptr(shadowVP));
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  glUniform1i(lit.shadowMap, 1);
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(lit.tex, 0);

  // The lights nearest the camera among those that can reach what it sees.
  lightOrder.clear();
  for (int i = 0; i < int(lights.size()); ++i)
    if (fr.Intersects(lights[size_t(i)].pos, lights[size_t(i)].range))
      lightOrder.push_back({glm::length(lights[size_t(i)].pos - camPos) - lights[size_t(i)].range, i});
  std::sort(lightOrder.begin(), lightOrder.end());
  int nl = std::min<int>(int(lightOrder.size()), render::shaders::kMaxLights);
  for (int i = 0; i < nl; ++i) {
    const LightData& d = lights[size_t(lightOrder[size_t(i)].second)];
    lightPosRange[i] = glm::vec4(d.pos, d.range);
    lightColor[i] = glm::vec4(d.color, d.type);
    lightDirCos[i] = glm::vec4(d.dir, d.cosOuter);
  }
  glUniform1i(lit.lightCount, nl);
  if (nl > 0) {
    glUniform4fv(lit.lightPosRange, nl, glm::value_ptr(lightPosRange[0]));
    glUniform4fv(lit.lightColor, nl, glm::value_ptr(lightColor[0]));
    glUniform4fv(lit.lightDirCos, nl, glm::value_ptr(lightDirCos[0]));
  }
  int fogMode = 0;
  if (RenderSettings::fogEnabled) fogMode = 1 + int(RenderSettings::fogMode.Get());
  glm::vec3 fogParams(RenderSettings::fogStart.Get(), RenderSettings::fogEnd.Get(), RenderSettings::fogDensity.Get());
  glUniform1i(lit.fogMode, fogMode);
  glUniform3fv(lit.fogColor, 1, glm::value_ptr(RenderSettings::fogColor.Get()));
  glUniform3fv(lit.fogParams, 1, glm::value_ptr(fogParams));

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CW);  // outward faces wind clockwise on screen in our left-handed space
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);

  const Material* current = nullptr;
  const glm::mat4 identity(1.0f);
  const glm::mat3 identity3(1.0f);
  transparent.clear();
  // Static batches: already in world space.
  glUniformMatrix4fv(lit.model, 1, GL_FALSE, glm::value_ptr(identity));
  glUniformMatrix3fv(lit.normalMat, 1, GL_FALSE, glm::value_ptr(identity3));
  for (auto& b : batches) {
    if (b.counts.empty() || !(cam.cullingMask & (1u << (b.layer & 31))) || !fr.Intersects(b.bounds)) continue;
    if (b.material->Transparent()) continue;  // never batched; kept for safety
    SetMaterial(*b.material, current);
    glBindVertexArray(b.mesh->gpu->vao);
    glMultiDrawElements(GL_TRIANGLES, b.counts.data(), GL_UNSIGNED_INT, b.offsets.data(), GLsizei(b.counts.size()));
    ++stats->drawCalls;
    stats->triangles += b.visibleTriangles;
  }
  for (auto& it : items) {
    if (!(cam.cullingMask & (1u << (it.layer & 31))) || !fr.Intersects(it.bounds)) continue;
    if (it.material->Transparent()) {
      it.sortKey = glm::length(it.bounds.Center() - camPos);
      transparent.push_back(&it);
      continue;
    }
    SetMaterial(*it.material, current);
    glUniformMatrix4fv(lit.model, 1, GL_FALSE, glm::value_ptr(it.model));
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(it.model)));
    glUniformMatrix3fv(lit.normalMat, 1, GL_FALSE, glm::value_ptr(nm));
    glBindVertexArray(it.mesh->gpu->vao);
    glDrawElements(GL_TRIANGLES, it.mesh->gpu->indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats->drawCalls;
    stats->triangles += it.mesh->gpu->indexCount / 3;
  }
  if (!transparent.empty()) {
    std::sort(transparent.begin(), transparent.end(), [](const Item* a, const Item* b) { return a->sortKey > b->sortKey; });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const Item* it : transparent) {
      SetMaterial(*it->material, current);
      glUniformMatrix4fv(lit.model, 1, GL_FALSE, glm::value_ptr(it->model));
      glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(it->model)));
      glUniformMatrix3fv(lit.normalMat, 1, GL_FALSE, glm::value_ptr(nm));
      glBindVertexArray(it->mesh->gpu->vao);
      glDrawElements(GL_TRIANGLES, it->mesh->gpu->indexCount, GL_UNSIGNED_INT, nullptr);
      ++stats->drawCalls;
      stats->triangles += it->mesh->gpu->indexCount / 3;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  DrawParticles(view, viewProj, camPos);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
}

}  // namespace hw
