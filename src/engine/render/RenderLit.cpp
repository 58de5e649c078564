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
    d.cone = glm::vec4(0, 0, 0, 1);
    if (l->type == LightType::Spot) {
      // smoothstep(outer, inner, cos) with the inner cosine a quarter of the way to straight
      // ahead, folded into one dot product and an offset.
      const float outer = std::cos(glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f));
      const float scale = 1.0f / (0.25f * (1.0f - outer));
      d.cone = glm::vec4(-glm::normalize(l->transform->Forward()) * scale, -outer * scale);
    }
    lights.push_back(d);
  }
}

void Renderer::Impl::PickLights(const Bounds& b, const glm::vec3& camPos) {
  // The few lights nearest the box among those that reach it, each also by how near its reach
  // comes to the camera: a big batch holds many lights, and the ones lighting what is close to
  // the eye matter most.
  constexpr int kMax = render::shaders::kMaxLights;
  int* pick = pickedLights;
  float key[kMax], tie[kMax];
  int n = 0;
  for (int li : cameraLights) {
    const LightData& d = lights[size_t(li)];
    float boxDist = glm::length(glm::clamp(d.pos, b.min, b.max) - d.pos);
    if (boxDist >= d.range) continue;
    float t = glm::length(d.pos - camPos);
    float dist = boxDist + std::max(0.0f, t - d.range);
    int at = n;
    while (at > 0 && (dist < key[at - 1] || (dist == key[at - 1] && t < tie[at - 1]))) --at;
    if (at >= kMax) continue;
    for (int j = std::min(n, kMax - 1); j > at; --j) {
      pick[j] = pick[j - 1];
      key[j] = key[j - 1];
      tie[j] = tie[j - 1];
    }
    pick[at] = li;
    key[at] = dist;
    tie[at] = t;
    n = std::min(n + 1, kMax);
  }
  pickedCount = n;
}

void Renderer::Impl::BindLights(int slots) {
  const int n = pickedCount;
  if (slots == 0) return;
  if (n == boundLightCount && std::equal(pickedLights, pickedLights + n, boundLights)) return;
  boundLightCount = n;
  std::copy(pickedLights, pickedLights + n, boundLights);
  for (int i = 0; i < slots; ++i) {
    if (i < n) {
      const LightData& d = lights[size_t(pickedLights[i])];
      lightPosRange[i] = glm::vec4(d.pos, 1.0f / (d.range * d.range));
      lightColor[i] = d.color;
      lightDirCos[i] = d.cone;
    } else {  // a spare slot: no light
      lightPosRange[i] = glm::vec4(0, -1e6f, 0, 1.0f);
      lightColor[i] = glm::vec3(0.0f);
      lightDirCos[i] = glm::vec4(0, 0, 0, 1);
    }
  }
  glUniform4fv(lit->lightPosRange, slots, glm::value_ptr(lightPosRange[0]));
  glUniform3fv(lit->lightColor, slots, glm::value_ptr(lightColor[0]));
  glUniform4fv(lit->lightDirCos, slots, glm::value_ptr(lightDirCos[0]));
}

bool Renderer::Impl::UseLit(int lightSet, bool textured, bool shadowed) {
  const bool withShadows = shadowsOn && shadowed;
  const int index = ((withShadows ? 3 : 0) + lightSet) * 8 + fogMode * 2 + (textured ? 1 : 0);
  LitProgram& p = litVariants[index];
  if (!p.tried) {
    p.tried = true;
    std::string head = "#define SHADOWS " + std::to_string(withShadows ? 1 : 0) + "\n#define LIGHTS " +
                       std::to_string(kLightSets[lightSet]) + "\n#define FOG " + std::to_string(fogMode) +
                       "\n#define TEX " + std::to_string(textured ? 1 : 0) + "\n";
    std::string fs = head + render::shaders::kLitFragment;
    p.id = Link(render::shaders::kLitVertex, fs.c_str(), litError);
    if (p.id) {
      p.Locate();
      glUseProgram(p.id);
      glUniform1i(p.tex, 0);
      glUniform1i(p.shadowMap, 1);
    } else {
      LogError("Renderer: lit program variant " + std::to_string(index) + " does not build: " + litError);
    }
  }
  if (!p.id) return false;
  if (lit == &p) return true;
  lit = &p;
  glUseProgram(p.id);
  currentMaterial = nullptr;
  modelAtOrigin = false;
  boundLightCount = -1;
  if (p.cameraSerial != cameraSerial) {
    p.cameraSerial = cameraSerial;
    const CameraUniforms& c = cameraUniforms;
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(c.viewProj));
    glUniform3fv(p.camPos, 1, glm::value_ptr(c.camPos));
    glUniform3fv(p.ambSky, 1, glm::value_ptr(c.ambSky));
    glUniform3fv(p.ambEquator, 1, glm::value_ptr(c.ambEquator));
    glUniform3fv(p.ambGround, 1, glm::value_ptr(c.ambGround));
    glUniform3fv(p.sunDir, 1, glm::value_ptr(c.sunDir));
    glUniform3fv(p.sunColor, 1, glm::value_ptr(c.sunColor));
    glUniformMatrix4fv(p.shadowVP, 1, GL_FALSE, glm::value_ptr(shadowVP));
    glUniform1i(p.fogMode, c.fogMode);
    glUniform3fv(p.fogColor, 1, glm::value_ptr(c.fogColor));
    glUniform3fv(p.fogParams, 1, glm::value_ptr(c.fogParams));
  }
  return true;
}

void Renderer::Impl::DrawOne(const Mesh& mesh, const Material& material, const Bounds& bounds, const glm::mat4* model,
                             const Batch* batch, const glm::vec3& camPos) {
  PickLights(bounds, camPos);
  const int set = pickedCount == 0 ? 0 : pickedCount <= 2 ? 1 : 2;
  const GLuint tex = TextureFor(material);
  // Outside the shadow map all is in the sun: such a draw takes the variant without the tap.
  const bool shadowed = shadowsOn && shadowFrustum.Intersects(bounds);
  if (!UseLit(set, tex != 0, shadowed) && !UseLit(2, tex != 0, shadowed)) return;
  SetMaterial(material);
  BindLights(kLightSets[set] == 0 ? 0 : kLightSets[set]);
  if (model) {
    glUniformMatrix4fv(lit->model, 1, GL_FALSE, glm::value_ptr(*model));
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(*model)));
    glUniformMatrix3fv(lit->normalMat, 1, GL_FALSE, glm::value_ptr(nm));
    modelAtOrigin = false;
  } else if (!modelAtOrigin) {
    // Batches and merged groups are already in world space.
    const glm::mat4 identity(1.0f);
    const glm::mat3 identity3(1.0f);
    glUniformMatrix4fv(lit->model, 1, GL_FALSE, glm::value_ptr(identity));
    glUniformMatrix3fv(lit->normalMat, 1, GL_FALSE, glm::value_ptr(identity3));
    modelAtOrigin = true;
  }
  glBindVertexArray(mesh.gpu->vao);
  if (batch) {
    glMultiDrawElements(GL_TRIANGLES, batch->viewCounts.data(), GL_UNSIGNED_INT, batch->viewOffsets.data(),
                        GLsizei(batch->viewCounts.size()));
    stats->triangles += batch->viewTriangles;
  } else {
    glDrawElements(GL_TRIANGLES, mesh.gpu->indexCount, GL_UNSIGNED_INT, nullptr);
    stats->triangles += mesh.gpu->indexCount / 3;
  }
  ++stats->drawCalls;
}

void Renderer::Impl::SetMaterial(const Material& m) {
  if (currentMaterial == &m) return;
  currentMaterial = &m;
  glUniform4fv(lit->color, 1, glm::value_ptr(m.color));
  glUniform3fv(lit->emission, 1, glm::value_ptr(m.emission));
  if (GLuint tex = TextureFor(m)) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
  }
  glUniform2fv(lit->texScale, 1, glm::value_ptr(m.textureScale));
  glUniform1i(lit->unlit, m.unlit ? 1 : 0);
  if (m.doubleSided)
    glDisable(GL_CULL_FACE);
  else
    glEnable(GL_CULL_FACE);
}

void Renderer::Impl::DepthPrepass(const glm::mat4& viewProj) {
  // Indoors many walls stand behind each other: depth first with the plainest program, so the
  // lit pass shades each pixel once.
  glUseProgram(depthProg);
  lit = nullptr;
  glUniformMatrix4fv(depthViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  const glm::mat4 identity(1.0f);
  bool atOrigin = false;
  for (const Draw& d : draws) {
    if (d.material->doubleSided) glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);
    if (d.item) {
      glUniformMatrix4fv(depthModel, 1, GL_FALSE, glm::value_ptr(d.item->model));
      atOrigin = false;
    } else if (!atOrigin) {
      glUniformMatrix4fv(depthModel, 1, GL_FALSE, glm::value_ptr(identity));
      atOrigin = true;
    }
    glBindVertexArray(d.mesh->gpu->vao);
    if (d.batch)
      glMultiDrawElements(GL_TRIANGLES, d.batch->viewCounts.data(), GL_UNSIGNED_INT, d.batch->viewOffsets.data(),
                          GLsizei(d.batch->viewCounts.size()));
    else
      glDrawElements(GL_TRIANGLES, d.mesh->gpu->indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats->drawCalls;
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  currentMaterial = nullptr;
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

  const glm::mat4 view = cam.ViewMatrix();
  const glm::mat4 viewProj = cam.ProjectionMatrix() * view;
  const glm::vec3 camPos = cam.transform->Position();
  Frustum fr;
  fr.From(viewProj);

  CameraUniforms& cu = cameraUniforms;
  cu.viewProj = viewProj;
  cu.camPos = camPos;
  if (RenderSettings::ambientMode == AmbientMode::Flat) {
    cu.ambSky = cu.ambEquator = cu.ambGround = RenderSettings::ambientColor;
  } else {
    cu.ambSky = RenderSettings::ambientSkyColor;
    cu.ambEquator = RenderSettings::ambientEquatorColor;
    cu.ambGround = RenderSettings::ambientGroundColor;
  }
  const float ai = RenderSettings::ambientIntensity;
  cu.ambSky *= ai;
  cu.ambEquator *= ai;
  cu.ambGround *= ai;
  cu.sunDir = glm::vec3(0, -1, 0);
  cu.sunColor = glm::vec3(0.0f);
  if (sun) {
    cu.sunDir = glm::normalize(sun->transform->Forward());
    cu.sunColor = glm::vec3(sun->color) * sun->intensity;
  }
  cu.fogMode = RenderSettings::fogEnabled ? 1 + int(RenderSettings::fogMode.Get()) : 0;
  cu.fogColor = RenderSettings::fogColor.Get();
  cu.fogParams = glm::vec3(RenderSettings::fogStart.Get(), RenderSettings::fogEnd.Get(), RenderSettings::fogDensity.Get());
  fogMode = cu.fogMode;
  ++cameraSerial;
  lit = nullptr;  // every variant takes this camera's uniforms when it first draws for it
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  glActiveTexture(GL_TEXTURE0);

  // The lights that can reach what this camera sees; each draw then takes its nearest few.
  cameraLights.clear();
  for (int i = 0; i < int(lights.size()); ++i)
    if (fr.Intersects(lights[size_t(i)].pos, lights[size_t(i)].range)) cameraLights.push_back(i);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CW);  // outward faces wind clockwise on screen in our left-handed space
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);

  ComputeVisibility(viewProj, fr, camPos);
  glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);  // the colour of meshes without their own

  // Opaque draws nearest first, so the depth test spares the far ones their shading.
  const uint32_t mask = cam.cullingMask;
  auto distanceTo = [&camPos](const Bounds& b) { return glm::length(glm::clamp(camPos, b.min, b.max) - camPos); };
  draws.clear();
  transparent.clear();
  // Each area's members are culled to the rectangle it is seen through; an area drawn without
  // one (a room whose cell is gone) to the whole view.
  regionFrusta.resize(regionRect.size());
  for (size_t i = 0; i < regionRect.size(); ++i) {
    const glm::vec4 r = glm::clamp(regionRect[i], -1.0f, 1.0f);
    if (r.x < r.z && r.y < r.w) regionFrusta[i].From(viewProj, r);
    else regionFrusta[i] = fr;
  }
  for (auto& b : batches) {
    if (b.counts.empty() || !(mask & (1u << (b.layer & 31))) || !RegionDrawn(b.region) || !fr.Intersects(b.bounds)) continue;
    if (!CullBatch(b, b.region == kShell ? fr : regionFrusta[size_t(b.region)])) continue;
    draws.push_back({distanceTo(b.bounds), b.mesh.get(), b.material.get(), &b.bounds, &b, nullptr});
  }
  for (auto& g : dynamic) {
    if (g.members == 0 || !(mask & (1u << (g.key.layer & 31))) || !RegionDrawn(g.key.region) ||
        !fr.Intersects(g.mesh.bounds))
      continue;
    draws.push_back({distanceTo(g.mesh.bounds), &g.mesh, &g.material, &g.mesh.bounds, nullptr, nullptr});
  }
  for (auto& it : items) {
    if (!(mask & (1u << (it.layer & 31))) || !RegionDrawn(it.region) || !fr.Intersects(it.bounds)) continue;
    if (it.material->Transparent()) {
      it.sortKey = glm::length(it.bounds.Center() - camPos);
      transparent.push_back(&it);
      continue;
    }
    draws.push_back({distanceTo(it.bounds), it.mesh, it.material, &it.bounds, nullptr, &it});
  }
  std::sort(draws.begin(), draws.end(), [](const Draw& a, const Draw& b) { return a.distance < b.distance; });

  const bool prepass = cameraRegion != OutsideRegion();  // outdoors it costs more draws than it saves
  if (prepass) {
    DepthPrepass(viewProj);
    glDepthMask(GL_FALSE);  // the depth is all there: the lit pass only tests it
  }
  for (const Draw& d : draws)
    DrawOne(*d.mesh, *d.material, *d.bounds, d.item ? &d.item->model : nullptr, d.batch, camPos);
  glDepthMask(GL_TRUE);
  // The sky only where nothing opaque was drawn (RenderSky.cpp), before what blends over it;
  // none from a room whose openings do not show the outside.
  if (cam.clearColor && RegionDrawn(OutsideRegion())) DrawSky(cam, glm::ivec4(vx, vy, vw, vh));
  if (!transparent.empty()) {
    std::sort(transparent.begin(), transparent.end(), [](const Item* a, const Item* b) { return a->sortKey > b->sortKey; });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const Item* it : transparent) DrawOne(*it->mesh, *it->material, it->bounds, &it->model, nullptr, camPos);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  DrawParticles(view, viewProj, camPos);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
}

}  // namespace hw
