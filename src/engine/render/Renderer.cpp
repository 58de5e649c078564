#include "engine/render/Renderer.h"

// stb_easy_font is all static functions; we use only the printer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop
#include <stb_image.h>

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

namespace {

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

// Whether a shader compiled or a program linked; the driver's log in err when not.
template <class GetIv, class GetLog>
bool Succeeded(GLuint id, GLenum status, GetIv getIv, GetLog getLog, std::string& err) {
  GLint ok = 0;
  getIv(id, status, &ok);
  if (ok) return true;
  char log[2048];
  getLog(id, GLsizei(sizeof log), nullptr, log);
  err = log;
  return false;
}

GLuint Compile(GLenum type, const char* src, std::string& err) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  if (!Succeeded(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, err)) {
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(const char* vs, const char* fs, std::string& err) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, err);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, err);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  if (!Succeeded(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, err)) {
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

void UploadMesh(const Mesh& m) {
  if (!m.gpu) m.gpu = std::make_shared<GpuMesh>();
  GpuMesh& g = *m.gpu;
  if (g.generation != GLState::generation) {
    g.vao = g.vbo = g.ibo = 0;  // names of a dead context
    g.version = 0;
  }
  if (g.vao && g.version == m.version) return;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    g.generation = GLState::generation;
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex3D), reinterpret_cast<void*>(offsetof(Vertex3D, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex3D), reinterpret_cast<void*>(offsetof(Vertex3D, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex3D), reinterpret_cast<void*>(offsetof(Vertex3D, uv)));
  } else {
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  }
  std::vector<Vertex3D> verts(m.positions.size());
  for (size_t i = 0; i < verts.size(); ++i)
    verts[i] = {m.positions[i], i < m.normals.size() ? m.normals[i] : glm::vec3(0, 1, 0),
                i < m.uvs.size() ? m.uvs[i] : glm::vec2(0)};
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(Vertex3D)), verts.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * sizeof(uint32_t)), m.indices.data(), GL_STATIC_DRAW);
  g.indexCount = GLsizei(m.indices.size());
  g.version = m.version;
}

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

}  // namespace

struct Renderer::Impl {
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
  void DrawParticles(const glm::mat4& view, const glm::mat4& viewProj, const glm::vec3& camPos);
  void DrawLines(const glm::mat4& viewProj);
  void Draw2DList();
  void DrawOverlay();
  void Text(float x, float y, const char* text, glm::vec4 color, float scale);
  glm::mat4 shadowVP{1.0f};
  bool shadowsOn = false;
};

// ---- set-up -----------------------------------------------------------------------------------

bool Renderer::Impl::Init(std::string& err) {
  namespace sh = render::shaders;
  lit.id = Link(sh::kLitVertex, sh::kLitFragment, err);
  if (!lit.id) return false;
  lit.Locate();
  depthProg = Link(sh::kDepthVertex, sh::kDepthFragment, err);
  if (!depthProg) return false;
  depthModel = glGetUniformLocation(depthProg, "uModel");
  depthViewProj = glGetUniformLocation(depthProg, "uViewProj");
  spriteProg = Link(sh::kSpriteVertex, sh::kSpriteFragment, err);
  if (!spriteProg) return false;
  spriteViewProj = glGetUniformLocation(spriteProg, "uViewProj");
  spriteTex = glGetUniformLocation(spriteProg, "uTex");
  spriteUseTex = glGetUniformLocation(spriteProg, "uUseTex");
  spriteCamPos = glGetUniformLocation(spriteProg, "uCamPos");
  spriteFogMode = glGetUniformLocation(spriteProg, "uFogMode");
  spriteFogParams = glGetUniformLocation(spriteProg, "uFogParams");
  uiProg = Link(sh::k2DVertex, sh::k2DFragment, err);
  if (!uiProg) return false;
  uiScreen = glGetUniformLocation(uiProg, "uScreen");
  uiTex = glGetUniformLocation(uiProg, "uTex");
  uiFlipV = glGetUniformLocation(uiProg, "uFlipV");

  // Sprites (particles and debug lines).
  glGenVertexArrays(1, &spriteVao);
  glGenBuffers(1, &spriteVbo);
  glGenBuffers(1, &spriteIbo);
  glBindVertexArray(spriteVao);
  glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(offsetof(SpriteVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
  {
    // Quads share one index buffer: 0 1 2 0 2 3 per four vertices.
    const uint32_t maxQuads = 16384;
    std::vector<uint32_t> idx(maxQuads * 6);
    for (uint32_t q = 0; q < maxQuads; ++q) {
      uint32_t b = q * 4;
      uint32_t* o = &idx[q * 6];
      o[0] = b; o[1] = b + 1; o[2] = b + 2; o[3] = b; o[4] = b + 2; o[5] = b + 3;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, spriteIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
  }

  glGenVertexArrays(1, &uiVao);
  glGenBuffers(1, &uiVbo);
  glGenBuffers(1, &uiIbo);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(offsetof(Vertex2D, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(offsetof(Vertex2D, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(offsetof(Vertex2D, color)));
  glBindVertexArray(0);

  // A soft round sprite for particles.
  {
    const int n = 64;
    std::vector<uint8_t> px(size_t(n * n * 4));
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float dx = (float(x) + 0.5f) / n * 2.0f - 1.0f, dy = (float(y) + 0.5f) / n * 2.0f - 1.0f;
        float d = std::sqrt(dx * dx + dy * dy);
        float a = std::clamp(1.0f - d, 0.0f, 1.0f);
        a = a * a * (3.0f - 2.0f * a);
        uint8_t* p = &px[size_t((y * n + x) * 4)];
        p[0] = p[1] = p[2] = 255;
        p[3] = uint8_t(a * 255.0f);
      }
    glGenTextures(1, &particleTex);
    glBindTexture(GL_TEXTURE_2D, particleTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, n, n, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  // The sun's shadow map.
  glGenTextures(1, &shadowTex);
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    err = "shadow framebuffer incomplete";
    return false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  generation = GLState::generation;
  return true;
}

void Renderer::Impl::Shutdown() {
  if (!gl || !GLState::alive || generation != GLState::generation) return;
  GLuint progs[] = {lit.id, depthProg, spriteProg, uiProg};
  for (GLuint p : progs)
    if (p) glDeleteProgram(p);
  GLuint vaos[] = {spriteVao, uiVao};
  glDeleteVertexArrays(2, vaos);
  GLuint bufs[] = {spriteVbo, spriteIbo, uiVbo, uiIbo};
  glDeleteBuffers(4, bufs);
  GLuint texs[] = {particleTex, shadowTex, sceneColor};
  glDeleteTextures(3, texs);
  GLuint fbos[] = {shadowFbo, sceneFbo};
  glDeleteFramebuffers(2, fbos);
  if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
}

void Renderer::Impl::EnsureSceneTarget() {
  int w = std::max(Screen::width, 1), h = std::max(Screen::height, 1);
  if (sceneFbo && w == sceneW && h == sceneH) return;
  if (!sceneFbo) {
    glGenFramebuffers(1, &sceneFbo);
    glGenTextures(1, &sceneColor);
    glGenRenderbuffers(1, &sceneDepth);
  }
  glBindTexture(GL_TEXTURE_2D, sceneColor);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
  sceneW = w;
  sceneH = h;
  frameDrawn = false;
}

void Renderer::Impl::EnsureTarget(RenderTexture& rt) {
  rt.width = std::max(rt.width, 1);
  rt.height = std::max(rt.height, 1);
  if (!rt.gpu) rt.gpu = std::make_shared<GpuTarget>();
  GpuTarget& t = *rt.gpu;
  if (t.generation != GLState::generation) t.fbo = t.color = t.depth = 0;
  if (t.fbo && t.width == rt.width && t.height == rt.height) return;
  if (!t.fbo) {
    glGenFramebuffers(1, &t.fbo);
    glGenTextures(1, &t.color);
    glGenRenderbuffers(1, &t.depth);
    t.generation = GLState::generation;
  }
  glBindTexture(GL_TEXTURE_2D, t.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rt.width, rt.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, rt.width, rt.height);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  t.width = rt.width;
  t.height = rt.height;
  auto& d2 = render::Draw2DState::Get();
  if (!t.drawId)
    t.drawId = d2.RegisterExternal(t.color, t.width, t.height, true);
  else
    d2.UpdateExternal(t.drawId, t.color, t.width, t.height);
  rt.textureId = t.drawId;
}

GLuint Renderer::Impl::TextureFor(const Material& m) {
  if (m.texture.empty()) return 0;
  if (m.gpuTexture && m.gpuTexture->generation == GLState::generation && m.gpuTexture->path == m.texture)
    return m.gpuTexture->tex;
  m.gpuTexture.reset();
  if (badTextures.count(m.texture)) return 0;
  if (auto it = textures.find(m.texture); it != textures.end())
    if (auto t = it->second.lock(); t && t->generation == GLState::generation) {
      m.gpuTexture = t;
      return t->tex;
    }
  std::string full = m.texture[0] == '/' ? m.texture : Paths::DataPath() + "/" + m.texture;
  int w = 0, h = 0, n = 0;
  stbi_uc* px = stbi_load(full.c_str(), &w, &h, &n, 4);
  if (!px) {
    LogWarning("Renderer: cannot read texture " + full);
    badTextures.insert(m.texture);
    return 0;
  }
  // Images are stored top row first; our uv origin is the bottom-left corner.
  std::vector<uint8_t> flipped(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y) std::memcpy(&flipped[size_t(y) * size_t(w) * 4], px + size_t(h - 1 - y) * size_t(w) * 4, size_t(w) * 4);
  stbi_image_free(px);
  auto t = std::make_shared<GpuTexture>();
  t->path = m.texture;
  t->generation = GLState::generation;
  glGenTextures(1, &t->tex);
  glBindTexture(GL_TEXTURE_2D, t->tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  textures[m.texture] = t;
  m.gpuTexture = t;
  return t->tex;
}

// ---- per frame ----------------------------------------------------------------------------------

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

void Renderer::Impl::PrepareBatches() {
  for (auto& b : batches) {
    b.counts.clear();
    b.offsets.clear();
    b.visibleTriangles = 0;
    bool open = false;
    for (auto& m : b.members) {
      MeshRenderer* r = m.renderer;
      bool in = r && r->MeshIfAny() == m.mesh && r->material == m.material &&
                m.material->version == m.materialVersion && r->transform->Version() == m.transformVersion &&
                r->gameObject->layer == b.layer;
      if (r && !in && r->Visible()) {
        // Moved, re-meshed or re-materialed since batching: it draws on its own.
        Item it;
        it.mesh = r->GetMesh().get();
        it.material = r->material.get();
        it.model = r->transform->LocalToWorldMatrix();
        it.bounds = it.mesh->bounds.Transformed(it.model);
        it.layer = r->gameObject->layer;
        it.castShadows = r->castShadows;
        it.sortKey = 0.0f;
        items.push_back(it);
      }
      bool visible = in && r->Visible();
      if (visible) {
        b.visibleTriangles += int(m.indexCount / 3);
        const void* off = reinterpret_cast<const void*>(uintptr_t(m.firstIndex) * sizeof(uint32_t));
        // Neighbouring members merge into one run.
        if (open && reinterpret_cast<uintptr_t>(b.offsets.back()) + uintptr_t(b.counts.back()) * sizeof(uint32_t) ==
                        reinterpret_cast<uintptr_t>(off)) {
          b.counts.back() += GLsizei(m.indexCount);
        } else {
          b.counts.push_back(GLsizei(m.indexCount));
          b.offsets.push_back(off);
        }
        open = true;
      } else {
        open = false;
      }
    }
    if (!b.counts.empty()) UploadMesh(*b.mesh);
  }
}

void Renderer::Impl::GatherItems() {
  for (MeshRenderer* r : MeshRenderer::All()) {
    if (r->batchIndex >= 0 || !r->Visible()) continue;
    const auto& mesh = r->GetMesh();
    if (!mesh || mesh->indices.empty()) continue;
    Item it;
    it.mesh = mesh.get();
    it.material = r->material.get();
    it.model = r->transform->LocalToWorldMatrix();
    it.bounds = mesh->bounds.Transformed(it.model);
    it.layer = r->gameObject->layer;
    it.castShadows = r->castShadows;
    it.sortKey = 0.0f;
    items.push_back(it);
  }
  for (auto& it : items) UploadMesh(*it.mesh);
}

void Renderer::Impl::ShadowPass(const Camera* main) {
  shadowsOn = false;
  if (!sun || !sun->shadows || !main) return;
  glm::vec3 dir = glm::normalize(sun->transform->Forward());
  glm::vec3 centre = main->transform->Position() + main->transform->Forward() * (shadowRange * 0.5f);
  // Snap to shadow texels so the edges do not crawl as the camera moves.
  float texel = 2.0f * shadowRange / float(shadowSize);
  glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  glm::mat4 view = glm::lookAtLH(glm::vec3(0.0f), dir, up);
  glm::vec3 lc = glm::vec3(view * glm::vec4(centre, 1.0f));
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  glm::mat4 proj = glm::orthoLH_NO(lc.x - shadowRange, lc.x + shadowRange, lc.y - shadowRange, lc.y + shadowRange,
                                   lc.z - 150.0f, lc.z + 150.0f);
  shadowVP = proj * view;
  Frustum fr;
  fr.From(shadowVP);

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
    if (b.counts.empty() || !b.castShadows || !fr.Intersects(b.bounds) || b.material->Transparent()) continue;
    glBindVertexArray(b.mesh->gpu->vao);
    glMultiDrawElements(GL_TRIANGLES, b.counts.data(), GL_UNSIGNED_INT, b.offsets.data(), GLsizei(b.counts.size()));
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
  shadowsOn = true;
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

void Renderer::Impl::DrawParticles(const glm::mat4& view, const glm::mat4& viewProj, const glm::vec3& camPos) {
  // Camera-facing quads: the view's right and up axes in world space.
  glm::vec3 right(view[0][0], view[1][0], view[2][0]);
  glm::vec3 up(view[0][1], view[1][1], view[2][1]);
  sprites.clear();
  spriteRanges.clear();
  auto& blends = spriteBlends;
  blends.clear();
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
      spriteRanges.push_back({first, sprites.size() - first});
      blends.push_back(ps->blend);
    }
  }
  if (sprites.empty()) return;
  glBindVertexArray(spriteVao);
  glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
  size_t bytes = sprites.size() * sizeof(SpriteVertex);
  if (bytes > spriteVboBytes) {
    spriteVboBytes = std::max(bytes, spriteVboBytes * 2);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(spriteVboBytes), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), sprites.data());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, spriteIbo);
  glUseProgram(spriteProg);
  glUniformMatrix4fv(spriteViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform1i(spriteUseTex, 1);
  glUniform1i(spriteTex, 0);
  glUniform3fv(spriteCamPos, 1, glm::value_ptr(camPos));
  glUniform1i(spriteFogMode, RenderSettings::fogEnabled ? 1 + int(RenderSettings::fogMode.Get()) : 0);
  glm::vec3 fogParams(RenderSettings::fogStart.Get(), RenderSettings::fogEnd.Get(), RenderSettings::fogDensity.Get());
  glUniform3fv(spriteFogParams, 1, glm::value_ptr(fogParams));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, particleTex);
  glEnable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  for (size_t i = 0; i < spriteRanges.size(); ++i) {
    if (blends[i] == ParticleBlend::Additive)
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLsizei quads = GLsizei(spriteRanges[i].second / 4);
    glDrawElementsBaseVertex(GL_TRIANGLES, quads * 6, GL_UNSIGNED_INT, nullptr, GLint(spriteRanges[i].first));
    ++stats->drawCalls;
    stats->triangles += quads * 2;
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
}

void Renderer::Impl::DrawLines(const glm::mat4& viewProj) {
  const auto& lines = DebugDraw::Lines();
  if (lines.empty()) return;
  sprites.clear();
  for (const auto& l : lines) {
    sprites.push_back({l.a, {0, 0}, l.color});
    sprites.push_back({l.b, {0, 0}, l.color});
  }
  glBindVertexArray(spriteVao);
  glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
  size_t bytes = sprites.size() * sizeof(SpriteVertex);
  if (bytes > spriteVboBytes) {
    spriteVboBytes = std::max(bytes, spriteVboBytes * 2);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(spriteVboBytes), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), sprites.data());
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

void Renderer::Impl::Draw2DList() {
  auto& d2 = render::Draw2DState::Get();
  if (d2.batches.empty()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glViewport(0, 0, sceneW, sceneH);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(uiProg);
  glUniform2f(uiScreen, float(sceneW), float(sceneH));
  glUniform1i(uiTex, 0);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(d2.vertices.size() * sizeof(Vertex2D)), d2.vertices.data(), GL_STREAM_DRAW);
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
      glScissor(b.scissor.x, sceneH - b.scissor.y - b.scissor.w, std::max(b.scissor.z, 0), std::max(b.scissor.w, 0));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glDrawElements(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(uintptr_t(b.firstIndex) * sizeof(uint32_t)));
    ++stats->drawCalls;
    stats->triangles += int(b.indexCount / 3);
  }
  glDisable(GL_SCISSOR_TEST);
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

// ---- the module --------------------------------------------------------------------------------

Renderer::Renderer(Window* window) : impl_(std::make_unique<Impl>()) {
  instance_ = this;
  impl_->window = window;
  impl_->stats = &stats_;
  if (!window) return;  // headless by choice
  if (!window->HasContext() || !GLState::alive) {
    Log("Renderer: no OpenGL 3.3 context (" + (window->Error().empty() ? std::string("window not open") : window->Error()) +
        "); running without drawing");
    return;
  }
  std::string err;
  if (!impl_->Init(err)) {
    Log("Renderer: OpenGL set-up failed (" + err + "); running without drawing");
    impl_->Shutdown();
    return;
  }
  impl_->gl = true;
}

Renderer::~Renderer() {
  impl_->Shutdown();
  for (auto& b : impl_->batches)
    for (auto& m : b.members)
      if (m.renderer) m.renderer->batchIndex = m.renderer->batchSlot = -1;
  if (instance_ == this) instance_ = nullptr;
}

bool Renderer::Available() const {
  return impl_->gl && GLState::alive && impl_->generation == GLState::generation;
}

void Renderer::Finish() {
  if (Available()) glFinish();
}

void Renderer::ForgetRenderer(MeshRenderer* r) {
  int bi = r->batchIndex, slot = r->batchSlot;
  if (bi >= 0 && bi < int(impl_->batches.size()) && slot >= 0 && slot < int(impl_->batches[size_t(bi)].members.size()) &&
      impl_->batches[size_t(bi)].members[size_t(slot)].renderer == r)
    impl_->batches[size_t(bi)].members[size_t(slot)].renderer = nullptr;
  r->batchIndex = r->batchSlot = -1;
}

void Renderer::SceneLoaded(Scene&) { RebuildStaticBatches(); }

void Renderer::SceneUnloading(Scene& scene) {
  // The scene's renderers are about to go; batches without them are rebuilt.
  bool touched = false;
  for (auto& b : impl_->batches)
    for (auto& m : b.members)
      if (m.renderer && m.renderer->gameObject->GetScene() == &scene) {
        m.renderer->batchIndex = m.renderer->batchSlot = -1;
        m.renderer = nullptr;
        touched = true;
      }
  if (touched) {
    for (auto& b : impl_->batches)
      for (auto& m : b.members)
        if (m.renderer) m.renderer->batchIndex = m.renderer->batchSlot = -1;
    impl_->batches.clear();
    for (MeshRenderer* r : MeshRenderer::All())
      if (r->isStatic && r->gameObject->GetScene() == &scene) r->batchIndex = -2;  // keep out
    RebuildStaticBatches();
    for (MeshRenderer* r : MeshRenderer::All())
      if (r->batchIndex == -2) r->batchIndex = -1;
  }
}

void Renderer::RebuildStaticBatches() {
  auto& batches = impl_->batches;
  for (auto& b : batches)
    for (auto& m : b.members)
      if (m.renderer) m.renderer->batchIndex = m.renderer->batchSlot = -1;
  batches.clear();

  // Group by what the material looks like (scene files give every renderer its own material,
  // often of the same colour), by layer, and by a coarse grid cell so far-away parts of the
  // town are culled as whole batches.
  constexpr float kCell = 48.0f;
  using Key = std::tuple<std::array<float, 9>, std::string, bool, bool, int, int, int>;
  std::map<Key, std::vector<MeshRenderer*>> groups;
  for (MeshRenderer* r : MeshRenderer::All()) {
    if (!r->isStatic || r->batchIndex == -2 || r->gameObject->IsDestroyed() || !r->material) continue;
    const Material& mat = *r->material;
    if (mat.Transparent()) continue;  // blended ones sort back to front on their own
    const auto& mesh = r->GetMesh();
    if (!mesh || mesh->indices.empty()) continue;
    glm::vec3 c = r->WorldBounds().Center();
    std::array<float, 9> look = {mat.color.r,    mat.color.g,    mat.color.b,          mat.color.a,         mat.emission.r,
                                 mat.emission.g, mat.emission.b, mat.textureScale.x, mat.textureScale.y};
    Key k{look, mat.texture, mat.unlit, mat.doubleSided, r->gameObject->layer, int(std::floor(c.x / kCell)),
          int(std::floor(c.z / kCell))};
    groups[k].push_back(r);
  }
  for (auto& [key, rs] : groups) {
    if (rs.size() < 2) continue;  // nothing to gain
    Impl::Batch b;
    // A snapshot: members whose own material changes later leave the batch.
    b.material = std::make_shared<Material>(*rs.front()->material);
    b.material->enabled = true;
    b.layer = std::get<4>(key);
    b.mesh = std::make_shared<Mesh>();
    size_t nv = 0, ni = 0;
    for (MeshRenderer* r : rs) {
      nv += r->GetMesh()->positions.size();
      ni += r->GetMesh()->indices.size();
    }
    b.mesh->positions.reserve(nv);
    b.mesh->normals.reserve(nv);
    b.mesh->uvs.reserve(nv);
    b.mesh->indices.reserve(ni);
    for (MeshRenderer* r : rs) {
      const Mesh* m = r->GetMesh().get();
      uint32_t first = uint32_t(b.mesh->indices.size());
      b.mesh->Append(*m, r->transform->LocalToWorldMatrix());
      r->batchIndex = int(batches.size());
      r->batchSlot = int(b.members.size());
      b.members.push_back({r, m, r->material, r->material->version, r->transform->Version(), first,
                           uint32_t(m->indices.size())});
      b.castShadows = b.castShadows || r->castShadows;
    }
    b.bounds = b.mesh->bounds;
    batches.push_back(std::move(b));
  }
  stats_.staticBatches = int(batches.size());
}

void Renderer::Render() {
  if (!Available()) return;
  auto start = Clock::now();
  Impl& I = *impl_;
  stats_.drawCalls = 0;
  stats_.triangles = 0;
  stats_.cameras = 0;
  stats_.staticBatches = int(I.batches.size());

  I.EnsureSceneTarget();
  I.items.clear();
  I.GatherLights();
  I.PrepareBatches();
  I.GatherItems();

  I.cameras.clear();
  for (Camera* c : Camera::All())
    if (c->IsActiveAndEnabled()) I.cameras.push_back(c);
  // Cameras drawing into textures go first so the screen cameras (and the UI) see this frame's;
  // then by depth, in creation order where equal. An insertion sort: a handful of cameras, and
  // std::stable_sort would take a buffer from the heap every frame.
  auto before = [](const Camera* a, const Camera* b) {
    bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
    if (ta != tb) return ta;
    if (a->depth != b->depth) return a->depth < b->depth;
    return a->CreationOrder() < b->CreationOrder();
  };
  for (size_t i = 1; i < I.cameras.size(); ++i)
    for (size_t j = i; j > 0 && before(I.cameras[j], I.cameras[j - 1]); --j) std::swap(I.cameras[j], I.cameras[j - 1]);
  stats_.cameras = int(I.cameras.size());

  Camera* main = Camera::Main();
  I.ShadowPass(main);

  glBindFramebuffer(GL_FRAMEBUFFER, I.sceneFbo);
  glViewport(0, 0, I.sceneW, I.sceneH);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (Camera* c : I.cameras) I.DrawCamera(*c, c->targetTexture == nullptr);

  glBindFramebuffer(GL_FRAMEBUFFER, I.sceneFbo);
  if (DebugDraw::enabled && main && !main->targetTexture) {
    glm::vec4 px = main->PixelRect();
    GLint vh = GLint(std::lround(px.w));
    glViewport(GLint(std::lround(px.x)), I.sceneH - GLint(std::lround(px.y)) - vh, GLint(std::lround(px.z)), vh);
    I.DrawLines(main->ViewProjectionMatrix());
  }
  if (DebugDraw::enabled && drawOverlay) I.DrawOverlay();
  I.Draw2DList();

  // Present: the frame stays in our own target, so a screenshot can read it later.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, I.sceneFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, I.sceneW, I.sceneH, 0, 0, I.sceneW, I.sceneH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  I.frameDrawn = true;
  stats_.cpuMs = std::chrono::duration<float, std::milli>(Clock::now() - start).count();
}

void Renderer::LateFrame() {
  Impl& I = *impl_;
  auto now = Clock::now();
  if (I.haveLastFrame) {
    stats_.frameMs = std::chrono::duration<float, std::milli>(now - I.lastFrame).count();
    I.frameTimes[I.frameCursor] = stats_.frameMs;
    I.frameCursor = (I.frameCursor + 1) % kGraphFrames;
  }
  I.lastFrame = now;
  I.haveLastFrame = true;

  if (Available()) {
    Render();
    if (present && I.window) I.window->Swap();
  }
  // What modules added for this frame is spent, drawn or not.
  render::Draw2DState::Get().ClearFrame();
  DebugDraw::Lines().clear();
  DebugDraw::Texts().clear();
}

bool Renderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  Impl& I = *impl_;
  if (!Available() || !I.frameDrawn) return false;
  width = I.sceneW;
  height = I.sceneH;
  rgba.resize(size_t(width) * size_t(height) * 4);
  std::vector<uint8_t> raw(rgba.size());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, I.sceneFbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  const size_t row = size_t(width) * 4;
  for (int y = 0; y < height; ++y) std::memcpy(&rgba[size_t(y) * row], &raw[size_t(height - 1 - y) * row], row);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the picture is opaque
  return true;
}

bool Renderer::SaveScreenshot(const std::string& path) {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!ReadPixels(px, w, h)) {
    LogWarning("Renderer: no frame drawn, no screenshot written to " + path);
    return false;
  }
  Picture img;
  img.width = w;
  img.height = h;
  img.rgba = std::move(px);
  if (!SavePng(path, img)) {
    LogWarning("Renderer: cannot write screenshot " + path);
    return false;
  }
  Log("Renderer: screenshot " + path);
  return true;
}

}  // namespace hw
