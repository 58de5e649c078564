#pragma once
// Inside the renderer only: the GPU records behind meshes, textures and targets, the shader
// helpers and the renderer's private state, shared by its source files (context, batches,
// shadows, the lit pass, particles, 2D, overlay). Game code never includes this.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Draw2DState.h"
#include "engine/render/Picture.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderGL.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Screen.h"
#include "engine/render/Shaders.h"
#include "engine/render/Window.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/storage/Paths.h"
#include "engine/system/DebugDraw.h"
#include "engine/system/Log.h"


namespace hw {

using render::GLState;

// ---- GPU objects owned by CPU-side records ---------------------------------------------------
// Each remembers the context generation it was made in: after the window is reopened, stale
// names are dropped (never deleted, they belong to a dead context) and remade.

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  uint32_t version = 0;
  uint32_t generation = 0;
  ~GpuMesh() {
    if (GLState::alive && generation == GLState::generation && vao) {
      glDeleteVertexArrays(1, &vao);
      glDeleteBuffers(1, &vbo);
      glDeleteBuffers(1, &ibo);
    }
  }
};

struct GpuTexture {
  GLuint tex = 0;
  uint32_t generation = 0;
  std::string path;
  ~GpuTexture() {
    if (GLState::alive && generation == GLState::generation && tex) glDeleteTextures(1, &tex);
  }
};

struct GpuTarget {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
  uint32_t generation = 0;
  uint32_t drawId = 0;
  ~GpuTarget() {
    if (GLState::alive && generation == GLState::generation && fbo) {
      glDeleteFramebuffers(1, &fbo);
      glDeleteTextures(1, &color);
      glDeleteRenderbuffers(1, &depth);
    }
    if (drawId) Draw2D::DestroyTexture(drawId);
  }
};

namespace render_detail {

using Clock = std::chrono::steady_clock;

struct Vertex3D {
  glm::vec3 pos;
  glm::vec3 normal;
  glm::vec2 uv;
};

struct SpriteVertex {
  glm::vec3 pos;
  glm::vec2 uv;
  glm::vec4 color;
};

struct Frustum {
  glm::vec4 planes[6];
  void From(const glm::mat4& m) {
    glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
  }
  bool Intersects(const Bounds& b) const {
    if (b.Empty()) return false;
    for (const auto& p : planes) {
      glm::vec3 v(p.x >= 0 ? b.max.x : b.min.x, p.y >= 0 ? b.max.y : b.min.y, p.z >= 0 ? b.max.z : b.min.z);
      if (glm::dot(glm::vec3(p), v) + p.w < 0.0f) return false;
    }
    return true;
  }
  bool Intersects(const glm::vec3& c, float r) const {
    for (const auto& p : planes)
      if (glm::dot(glm::vec3(p), c) + p.w < -r * glm::length(glm::vec3(p))) return false;
    return true;
  }
};


// A program from vertex and fragment source, or 0 with the driver's log in err.
GLuint Link(const char* vs, const char* fs, std::string& err);
// Uploads the mesh (again, when its version or the context changed).
void UploadMesh(const Mesh& m);

struct LitProgram {
  GLuint id = 0;
  GLint model, normalMat, viewProj, shadowVP, color, emission, useTex, tex, texScale, unlit;
  GLint ambSky, ambEquator, ambGround, sunDir, sunColor, shadows, shadowMap;
  GLint lightCount, lightPosRange, lightColor, lightDirCos, camPos, fogMode, fogColor, fogParams;
  void Locate() {
    auto u = [this](const char* n) { return glGetUniformLocation(id, n); };
    model = u("uModel"); normalMat = u("uNormalMat"); viewProj = u("uViewProj"); shadowVP = u("uShadowVP");
    color = u("uColor"); emission = u("uEmission"); useTex = u("uUseTex"); tex = u("uTex");
    texScale = u("uTexScale"); unlit = u("uUnlit"); ambSky = u("uAmbSky"); ambEquator = u("uAmbEquator");
    ambGround = u("uAmbGround"); sunDir = u("uSunDir"); sunColor = u("uSunColor"); shadows = u("uShadows");
    shadowMap = u("uShadowMap"); lightCount = u("uLightCount"); lightPosRange = u("uLightPosRange");
    lightColor = u("uLightColor"); lightDirCos = u("uLightDirCos"); camPos = u("uCamPos");
    fogMode = u("uFogMode"); fogColor = u("uFogColor"); fogParams = u("uFogParams");
  }
};

// The overlay's frame-time history.
constexpr int kGraphFrames = 120;

}  // namespace render_detail

struct Renderer::Impl {
  using Clock = render_detail::Clock;
  using LitProgram = render_detail::LitProgram;
  using SpriteVertex = render_detail::SpriteVertex;
  static constexpr int kGraphFrames = render_detail::kGraphFrames;

  Window* window = nullptr;
  bool gl = false;
  uint32_t generation = 0;

  LitProgram lit;
  GLuint depthProg = 0;
  GLint depthModel = -1, depthViewProj = -1;
  GLuint spriteProg = 0;
  GLint spriteViewProj = -1, spriteTex = -1, spriteUseTex = -1, spriteCamPos = -1, spriteFogMode = -1, spriteFogParams = -1;
  GLuint uiProg = 0;
  GLint uiScreen = -1, uiTex = -1, uiFlipV = -1;

  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  int sceneW = 0, sceneH = 0;
  bool frameDrawn = false;

  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 2048;
  float shadowRange = 40.0f;  // half-width of the sun's shadow box around the main camera

  GLuint spriteVao = 0, spriteVbo = 0, spriteIbo = 0;
  size_t spriteVboBytes = 0;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  GLuint particleTex = 0;

  // Static batches.
  struct Member {
    MeshRenderer* renderer;
    const Mesh* mesh;
    std::shared_ptr<Material> material;  // held, so a replaced one cannot be confused with a new one
    uint32_t materialVersion;
    uint32_t transformVersion;
    uint32_t firstIndex;
    uint32_t indexCount;
  };
  struct Batch {
    std::shared_ptr<Material> material;
    std::shared_ptr<Mesh> mesh;
    std::vector<Member> members;
    Bounds bounds;
    int layer = 0;
    bool castShadows = false;
    // This frame: the runs of visible members.
    std::vector<GLsizei> counts;
    std::vector<const void*> offsets;
    int visibleTriangles = 0;
  };
  std::vector<Batch> batches;

  // This frame's dynamic renderers.
  struct Item {
    const Mesh* mesh;
    const Material* material;
    glm::mat4 model;
    Bounds bounds;
    int layer;
    bool castShadows;
    float sortKey;
  };
  std::vector<Item> items;
  std::vector<const Item*> transparent;

  // This frame's lights.
  struct LightData {
    glm::vec3 pos;
    float range;
    glm::vec3 color;
    float type;
    glm::vec3 dir;
    float cosOuter;
  };
  std::vector<LightData> lights;
  std::vector<std::pair<float, int>> lightOrder;
  glm::vec4 lightPosRange[render::shaders::kMaxLights];
  glm::vec4 lightColor[render::shaders::kMaxLights];
  glm::vec4 lightDirCos[render::shaders::kMaxLights];
  Light* sun = nullptr;

  std::vector<Camera*> cameras;
  std::vector<SpriteVertex> sprites;
  std::vector<std::pair<size_t, size_t>> spriteRanges;  // first vertex, count, by system
  std::vector<ParticleBlend> spriteBlends;
  static constexpr size_t kOverlayVerts = 32768;
  std::vector<Vertex2D> overlayVerts;
  std::vector<uint16_t> overlayIdx;

  std::unordered_map<std::string, std::weak_ptr<GpuTexture>> textures;
  std::unordered_set<std::string> badTextures;

  Clock::time_point lastFrame{};
  bool haveLastFrame = false;
  float frameTimes[kGraphFrames] = {};
  int frameCursor = 0;

  RenderStats* stats = nullptr;

  bool Init(std::string& err);
  void Shutdown();
  void EnsureSceneTarget();
  void EnsureTarget(RenderTexture& rt);
  GLuint TextureFor(const Material& m);
  void GatherLights();
  void PrepareBatches();
  void GatherItems();
  void ShadowPass(const Camera* main);
  void DrawCamera(Camera& cam, bool toScreen);
  void SetMaterial(const Material& m, const Material*& current);
  void UploadSprites();
  void DrawParticles(const glm::mat4& view, const glm::mat4& viewProj, const glm::vec3& camPos);
  void DrawLines(const glm::mat4& viewProj);
  void Draw2DList();
  void DrawOverlay();
  void Text(float x, float y, const char* text, glm::vec4 color, float scale);
  glm::mat4 shadowVP{1.0f};
  bool shadowsOn = false;

  // The sky pass (RenderSky.cpp): its program is made on the first frame that shows a sky.
  struct SkyPassGL {
    GLuint prog = 0, vao = 0;
    GLint invViewProj = -1, camPos = -1, zenith = -1, horizon = -1, ground = -1;
    GLint sunDir = -1, sunColor = -1, moonDir = -1, moonColor = -1, shape = -1;
    bool failed = false;
  } skyPass;
  void DrawSky(const Camera& cam);
  void ReleaseSky();
};

}  // namespace hw
