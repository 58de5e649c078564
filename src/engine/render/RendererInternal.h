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
#include "engine/render/Visibility.h"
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
  GLuint vao = 0, vbo = 0, ibo = 0, cbo = 0;  // cbo: per-vertex colours, when the mesh has them
  GLsizei indexCount = 0;
  uint32_t version = 0;
  uint32_t generation = 0;
  ~GpuMesh() {
    if (GLState::alive && generation == GLState::generation && vao) {
      glDeleteVertexArrays(1, &vao);
      glDeleteBuffers(1, &vbo);
      glDeleteBuffers(1, &ibo);
      if (cbo) glDeleteBuffers(1, &cbo);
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

// FNV-1a over raw bytes: a cheap key for "has this changed since last frame".
inline constexpr uint64_t kHashSeed = 1469598103934665603ull;
inline uint64_t HashBytes(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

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
  // Narrowed to a rectangle of the screen (x0, y0, x1, y1 in -1..1): what is seen through an
  // opening.
  void From(const glm::mat4& m, const glm::vec4& rect) {
    From(m);
    glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = r0 - rect.x * r3;
    planes[1] = rect.z * r3 - r0;
    planes[2] = r1 - rect.y * r3;
    planes[3] = rect.w * r3 - r1;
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
// Uploads the mesh (again, when its version or the context changed). Meshes rebuilt every
// frame pass a scratch buffer so the upload takes nothing from the heap.
void UploadMesh(const Mesh& m, std::vector<Vertex3D>* scratch = nullptr);

struct LitProgram {
  GLuint id = 0;
  bool tried = false;          // compiled (or failed) already
  uint32_t cameraSerial = 0;   // the camera whose uniforms it holds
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
  using Vertex3D = render_detail::Vertex3D;
  using Frustum = render_detail::Frustum;
  static constexpr int kGraphFrames = render_detail::kGraphFrames;

  Window* window = nullptr;
  bool gl = false;
  uint32_t generation = 0;

  // The lit program's variants: shadows, lights 0/2/4, fog mode 0..3, texture (see Shaders.h).
  static constexpr int kLitVariants = 48;
  static constexpr int kLightSets[3] = {0, 2, 4};
  LitProgram litVariants[kLitVariants];
  LitProgram* lit = nullptr;  // the one in use
  uint32_t cameraSerial = 0;
  int fogMode = 0;  // this camera's: 0 none, 1 linear, 2 exponential, 3 exponential squared
  // This camera's uniforms, given to each variant the first time it draws for it.
  struct CameraUniforms {
    glm::mat4 viewProj{1.0f};
    glm::vec3 camPos{0.0f}, ambSky{0.0f}, ambEquator{0.0f}, ambGround{0.0f}, sunDir{0, -1, 0}, sunColor{0.0f};
    glm::vec3 fogColor{0.0f}, fogParams{0.0f};
    int fogMode = 0;
  } cameraUniforms;
  bool UseLit(int lightSet, bool textured, bool shadowed = true);
  std::string litError;
  const Material* currentMaterial = nullptr;
  bool modelAtOrigin = false;
  int pickedLights[render::shaders::kMaxLights] = {};
  int pickedCount = 0;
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
  int shadowSize = 1536;
  float shadowDistance = 32.0f;        // how far along the main camera's view shadows reach outdoors
  float shadowDistanceIndoors = 14.0f;  // and from inside a room

  GLuint spriteVao = 0, spriteVbo = 0, spriteIbo = 0;
  size_t spriteVboBytes = 0;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  GLuint particleTex = 0;

  // Where a renderer lies, for the rooms-and-openings walk: inside one cell (its index), in
  // the outside (kOutside: no cell touches it) or across cells (kShell: always drawn).
  static constexpr int kShell = -1;
  int OutsideRegion() const { return int(cells.size()); }

  // Looks merged into one draw: what is left of a material once its colour goes into the
  // vertices. Static batches and this frame's moving renderers are grouped by it.
  struct MergeKey {
    glm::vec3 emission{0.0f};
    bool unlit = false, doubleSided = false, castShadows = true;
    int layer = 0;
    int region = kShell;  // a cell, the outside or the shell
    int gx = 0, gz = 0;   // the coarse grid cell, outside cells only
    bool operator==(const MergeKey& o) const {
      return emission == o.emission && unlit == o.unlit && doubleSided == o.doubleSided && castShadows == o.castShadows &&
             layer == o.layer && region == o.region && gx == o.gx && gz == o.gz;
    }
    auto Tie() const {
      return std::make_tuple(emission.x, emission.y, emission.z, unlit, doubleSided, castShadows, layer, region, gx, gz);
    }
    bool operator<(const MergeKey& o) const { return Tie() < o.Tie(); }
  };

  // Static batches.
  struct Member {
    MeshRenderer* renderer;
    const Mesh* mesh;
    std::shared_ptr<Material> material;  // held, so a replaced one cannot be confused with a new one
    uint32_t materialVersion;
    uint32_t transformVersion;
    uint32_t firstIndex;
    uint32_t indexCount;
    Bounds bounds;         // in the world, as batched
    bool shown = false;    // this frame: in the batch and visible
  };
  struct Batch {
    std::shared_ptr<Material> material;  // white: the members' colours are in the vertices
    std::shared_ptr<Mesh> mesh;
    std::vector<Member> members;
    Bounds bounds;
    int layer = 0;
    int region = kShell;
    bool castShadows = false;
    // This frame: the runs of visible members.
    std::vector<GLsizei> counts;
    std::vector<const void*> offsets;
    int visibleTriangles = 0;
    // This camera: the runs of visible members in its view (through the openings it is seen by).
    std::vector<GLsizei> viewCounts;
    std::vector<const void*> viewOffsets;
    int viewTriangles = 0;
  };
  std::vector<Batch> batches;

  // This frame's moving renderers of one look, merged on the CPU into one draw. The groups
  // and their arrays are kept from frame to frame, so merging takes nothing from the heap.
  struct DynamicGroup {
    MergeKey key;
    Material material;
    Mesh mesh;
    int members = 0;
    uint64_t shapeKey = 0;  // its members' meshes and places this frame
    // As it stands in the live shadow map (RenderShadows.cpp).
    bool inShadow = false;
    uint64_t shadowKey = 0;
    glm::ivec4 shadowRect{0};
  };
  std::vector<DynamicGroup> dynamic;
  std::vector<Vertex3D> uploadScratch;

  // This frame's renderers drawn one by one: textured or see-through ones.
  struct Item {
    const Mesh* mesh;
    const Material* material;
    glm::mat4 model;
    Bounds bounds;
    int layer;
    int region;
    bool castShadows;
    float sortKey;
  };
  std::vector<Item> items;
  std::vector<const Item*> transparent;

  // One camera's opaque draws, nearest first.
  struct Draw {
    float distance;
    const Mesh* mesh;
    const Material* material;
    const Bounds* bounds;
    const Batch* batch;        // a static batch's visible runs, or
    const Item* item;          // one renderer, or else a merged group at the origin
  };
  std::vector<Draw> draws;

  // Rooms and openings, as of the last batch rebuild.
  std::vector<VisibilityCell*> cells;
  std::vector<Bounds> cellBounds;
  std::vector<VisibilityPortal*> portals;
  std::vector<std::vector<int>> regionPortals;  // per cell, then the outside
  std::vector<int> portalSides;                 // per portal: front region, back region
  std::vector<uint8_t> regionVisible;           // this camera: per cell, then the outside
  std::vector<glm::vec4> regionRect;            // the screen rectangle (-1..1) each is seen through
  int cameraRegion = 0;
  int Region(const Bounds& b) const;
  int RegionOf(const glm::vec3& p) const;
  uint32_t seenVisibilityChanges = ~0u;
  std::vector<MeshRenderer*> strays;  // static renderers changed since batching, this frame
  void BuildCells();     // the cell table, at a batch rebuild
  void RefreshPortals();  // the portals again, and cells that went, when the lists changed
  void AddMoving(MeshRenderer* r);
  void ComputeVisibility(const glm::mat4& viewProj, const Frustum& fr, const glm::vec3& camPos);
  void VisitRegion(int region, glm::vec4 rect, int depth, const glm::mat4& viewProj, const Frustum& fr,
                   const glm::vec3& camPos);
  bool RegionDrawn(int region) const { return region == kShell || regionVisible[size_t(region)] != 0; }
  MergeKey KeyFor(const Material& m, const Bounds& b, int layer, bool castShadows) const;

  // This frame's lights.
  struct LightData {
    glm::vec3 pos;
    float range;
    glm::vec3 color;
    // The cone as the shader takes it: t = dot(toLight, cone.xyz) / distance + cone.w, clamped,
    // then smoothed. A point light's (0, 0, 0, 1) makes it 1 everywhere.
    glm::vec4 cone;
  };
  std::vector<LightData> lights;
  std::vector<int> cameraLights;  // the lights that reach this camera's view
  int boundLights[render::shaders::kMaxLights] = {};
  int boundLightCount = -1;
  glm::vec4 lightPosRange[render::shaders::kMaxLights];
  glm::vec3 lightColor[render::shaders::kMaxLights];
  glm::vec4 lightDirCos[render::shaders::kMaxLights];
  Light* sun = nullptr;
  // Picks the few lights nearest the box that reach it, then gives them to the program.
  void PickLights(const Bounds& b, const glm::vec3& camPos);
  void BindLights(int slots);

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
  // This camera's runs of the batch's members within fr; false when none is.
  bool CullBatch(Batch& b, const Frustum& fr);
  std::vector<Frustum> regionFrusta;  // this camera's view of each area, through its openings
  void GatherItems();
  void ShadowPass(const Camera* main);
  void DrawCamera(Camera& cam, bool toScreen);
  void DepthPrepass(const glm::mat4& viewProj);
  void DrawOne(const Mesh& mesh, const Material& material, const Bounds& bounds, const glm::mat4* model,
               const Batch* batch, const glm::vec3& camPos);
  void SetMaterial(const Material& m);
  void UploadSprites();
  void DrawParticles(const glm::mat4& view, const glm::mat4& viewProj, const glm::vec3& camPos);
  void DrawLines(const glm::mat4& viewProj);
  void Draw2DList();
  void DrawOverlay();
  void Text(float x, float y, const char* text, glm::vec4 color, float scale);
  glm::mat4 shadowVP{1.0f};
  Frustum shadowFrustum;  // what the map covers: a draw wholly outside it is all in the sun
  bool shadowsOn = false;
  // The shadow map is drawn again only when what it shows changes: its fit, the sun, or a
  // caster (moved, re-meshed, shown or hidden). The static batches' depth is kept apart
  // (staticShadowFbo), so a moving caster costs a copy of it and its own draw, not the town's.
  GLuint staticShadowFbo = 0, staticShadowDepth = 0;
  glm::vec3 shadowSunDir{0.0f};
  glm::ivec4 shadowItemsRect{0};  // the texels the single moving casters drew over (x0, y0, x1, y1)
  uint64_t staticShadowKey = 0, shadowItemsKey = 0;
  bool staticShadowCached = false, shadowCached = false;

  // The sky pass (RenderSky.cpp): its program is made on the first frame that shows a sky.
  struct SkyPassGL {
    GLuint prog = 0, vao = 0;
    GLint invViewProj = -1, camPos = -1, zenith = -1, horizon = -1, ground = -1;
    GLint sunDir = -1, sunColor = -1, moonDir = -1, moonColor = -1, shape = -1;
    bool failed = false;
  } skyPass;
  void DrawSky(const Camera& cam, const glm::ivec4& viewport);
  void ReleaseSky();
};

}  // namespace hw
