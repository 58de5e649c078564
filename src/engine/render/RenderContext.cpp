// The GL context's objects: programs, buffers, render targets, textures, uploaded meshes.
#include <stb_image.h>

#include "engine/render/Picture.h"

#include "engine/render/RendererInternal.h"

namespace hw {

using namespace render_detail;

namespace {

// Whether a shader compiled or a program linked; the driver's log in err when not.
template <class GetIv, class GetLog>
bool Succeeded(GLuint id, GLenum status, GetIv getIv, GetLog getLog, std::string& err) {
  // Starts at 0 so that a query that writes nothing counts as a failure.
  GLint ok = 0;
  getIv(id, status, &ok);
  if (ok) return true;
  // A longer log is cut to 2047 characters; GL adds the terminator within the size it is given.
  char log[2048];
  getLog(id, GLsizei(sizeof log), nullptr, log);
  err = log;
  return false;
}

// GL joins the two strings, so the preamble's #version line comes before anything in src,
// including the #define lines UseLit puts in front. Returns 0 with the log in err on failure; err
// is left alone on success.
GLuint Compile(GLenum type, const char* src, std::string& err) {
  GLuint s = glCreateShader(type);
  const char* parts[2] = {render::ShaderPreamble(), src};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  if (!Succeeded(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, err)) {
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Depth-only targets draw no colour; glDrawBuffers is the form both APIs have.
const GLenum kNoColour = GL_NONE;

}  // namespace

// Returns a program the caller must delete, or 0 with err holding the log of the first stage that
// failed. No shader object outlives the call on its own.
GLuint render_detail::Link(const char* vs, const char* fs, std::string& err) {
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
  // An attached shader is only marked for deletion and goes with its program, so this is right
  // whether or not the link worked.
  glDeleteShader(v);
  glDeleteShader(f);
  if (!Succeeded(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, err)) {
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Brings the mesh's GPU copy up to m.version and does nothing when it is already there. A caller
// that passes scratch has its vector reused for the interleaved vertices and gets stream usage;
// otherwise a local vector and static usage serve. An upload leaves the mesh's vertex array bound.
void render_detail::UploadMesh(const Mesh& m, std::vector<Vertex3D>* scratch) {
  if (!m.gpu) m.gpu = std::make_shared<GpuMesh>();
  GpuMesh& g = *m.gpu;
  // The old names are dropped, not deleted: in the new context the same numbers may belong to
  // other objects.
  if (g.generation != GLState::generation) {
    g.vao = g.vbo = g.ibo = g.cbo = 0;  // names of a dead context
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
    // The vertex array records its index buffer, so this is bound once here and comes back with
    // the vao on later uploads.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex3D), reinterpret_cast<void*>(offsetof(Vertex3D, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex3D), reinterpret_cast<void*>(offsetof(Vertex3D, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex3D), reinterpret_cast<void*>(offsetof(Vertex3D, uv)));
  } else {
    glBindVertexArray(g.vao);
    // The array buffer binding is not part of the vertex array, so glBufferData needs it set
    // again.
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  }
  std::vector<Vertex3D> own;
  std::vector<Vertex3D>& verts = scratch ? *scratch : own;
  verts.resize(m.positions.size());
  // Short normal or uv lists are padded: with 4 positions and 2 normals, vertices 2 and 3 get the
  // up vector.
  for (size_t i = 0; i < verts.size(); ++i)
    verts[i] = {m.positions[i], i < m.normals.size() ? m.normals[i] : glm::vec3(0, 1, 0),
                i < m.uvs.size() ? m.uvs[i] : glm::vec2(0)};
  const GLenum usage = scratch ? GL_STREAM_DRAW : GL_STATIC_DRAW;
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(Vertex3D)), verts.data(), usage);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * sizeof(uint32_t)), m.indices.data(), usage);
  // Colours have their own buffer, and attribute 3 is enabled only once a mesh has some. Until
  // then the shader reads the constant white that DrawCamera sets for that attribute.
  if (!m.colors.empty()) {
    if (!g.cbo) {
      glGenBuffers(1, &g.cbo);
      // Must be bound before glVertexAttribPointer, which captures the current array buffer as the
      // attribute's source.
      glBindBuffer(GL_ARRAY_BUFFER, g.cbo);
      glEnableVertexAttribArray(3);
      glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(glm::vec4), nullptr);
    } else {
      glBindBuffer(GL_ARRAY_BUFFER, g.cbo);
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.colors.size() * sizeof(glm::vec4)), m.colors.data(), usage);
  }
  // DrawOne and DepthPrepass draw this many indices; the version is stored last, once all the
  // buffers match it.
  g.indexCount = GLsizei(m.indices.size());
  g.version = m.version;
}

// Needs a current context. Stops at the first program or framebuffer that fails, with the reason
// in err, and records the context generation only on full success, which is what Shutdown checks
// before it deletes anything.
bool Renderer::Impl::Init(std::string& err) {
  namespace sh = render::shaders;
  // The fullest variant must build; the others are built when first drawn with.
  for (auto& v : litVariants) v = LitProgram{};
  // UseLit picks its variant from these two members as well as its arguments, so they are set just
  // for the test build and put back before the result is looked at.
  shadowsOn = true;
  fogMode = 1;
  const bool litOk = UseLit(2, false);
  shadowsOn = false;
  fogMode = 0;
  if (!litOk) {
    // UseLit reports through litError, not through err.
    err = litError;
    return false;
  }
  depthProg = Link(sh::kDepthVertex, sh::kDepthFragment, err);
  if (!depthProg) return false;
  // A uniform the linker dropped gives -1, which the glUniform calls ignore.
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
    // 98304 indices over 65536 vertices; one draw from this buffer can cover no more than 16384
    // quads.
    std::vector<uint32_t> idx(maxQuads * 6);
    for (uint32_t q = 0; q < maxQuads; ++q) {
      // Quad 1 starts at vertex 4 and gets 4 5 6 4 6 7.
      uint32_t b = q * 4;
      uint32_t* o = &idx[q * 6];
      o[0] = b; o[1] = b + 1; o[2] = b + 2; o[3] = b; o[4] = b + 2; o[5] = b + 3;
    }
    // spriteVao is still bound, so it records this index buffer.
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
  // Unbound so that a later index buffer binding cannot change uiVao.
  glBindVertexArray(0);

  // A soft round sprite for particles.
  {
    const int n = 64;
    std::vector<uint8_t> px(size_t(n * n * 4));
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        // Texel centres mapped to -1..1: column 0 gives -0.984 and column 63 gives 0.984.
        float dx = (float(x) + 0.5f) / n * 2.0f - 1.0f, dy = (float(y) + 0.5f) / n * 2.0f - 1.0f;
        float d = std::sqrt(dx * dx + dy * dy);
        // Corner texels lie beyond distance 1 and would go negative without the clamp.
        float a = std::clamp(1.0f - d, 0.0f, 1.0f);
        // Smoothstep flattens both ends of the falloff: 0.5 stays 0.5, while 0.25 drops to about
        // 0.156.
        a = a * a * (3.0f - 2.0f * a);
        uint8_t* p = &px[size_t((y * n + x) * 4)];
        p[0] = p[1] = p[2] = 255;
        p[3] = uint8_t(a * 255.0f);
      }
    glGenTextures(1, &particleTex);
    glBindTexture(GL_TEXTURE_2D, particleTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, n, n, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // There are no mipmaps, and the default minifying filter would make the texture incomplete
    // without them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  // The sun's shadow map.
  shadowCached = staticShadowCached = false;
  glGenTextures(1, &shadowTex);
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
               nullptr);  // GLES takes a 24-bit depth texture only as unsigned ints
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With comparison on, a shadow sampler returns the result of testing the reference depth against
  // the stored one, passing where it is no farther, instead of the depth itself.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
  // There is no colour attachment, and desktop GL 3.3 calls a framebuffer incomplete if its draw
  // or read buffer names a missing one.
  glDrawBuffers(1, &kNoColour);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    err = "shadow framebuffer incomplete";
    return false;
  }
  // Same size and depth format as shadowTex, as a depth blit between the two would require. A
  // renderbuffer can be drawn to and copied but not sampled.
  glGenRenderbuffers(1, &staticShadowDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, staticShadowDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, shadowSize, shadowSize);
  glGenFramebuffers(1, &staticShadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, staticShadowFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, staticShadowDepth);
  glDrawBuffers(1, &kNoColour);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    err = "static shadow framebuffer incomplete";
    return false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  generation = GLState::generation;
  return true;
}

// Does nothing when the context is gone or has been replaced, since the names held here died with
// it.
void Renderer::Impl::Shutdown() {
  if (!gl || !GLState::alive || generation != GLState::generation) return;
  ReleaseSky();
  for (auto& v : litVariants) {
    if (v.id && GLState::alive && generation == GLState::generation) glDeleteProgram(v.id);
    v = LitProgram{};
  }
  // It pointed into litVariants, whose entries were just reset.
  lit = nullptr;
  GLuint progs[] = {0u, depthProg, spriteProg, uiProg};
  for (GLuint p : progs)
    if (p) glDeleteProgram(p);
  GLuint vaos[] = {spriteVao, uiVao};
  glDeleteVertexArrays(2, vaos);
  GLuint bufs[] = {spriteVbo, spriteIbo, uiVbo, uiIbo};
  glDeleteBuffers(4, bufs);
  // GL skips zero names, so a scene target that was never made needs no check.
  GLuint texs[] = {particleTex, shadowTex, sceneColor};
  glDeleteTextures(3, texs);
  GLuint fbos[] = {shadowFbo, sceneFbo, staticShadowFbo};
  glDeleteFramebuffers(3, fbos);
  GLuint rbs[] = {sceneDepth, staticShadowDepth};
  glDeleteRenderbuffers(2, rbs);
}

// Makes the scene target on first use and gives it new storage when the screen size changes. The
// floor of 1 keeps a zero-sized screen from asking for empty storage.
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
  // New storage has undefined contents, so whatever was drawn before is lost.
  frameDrawn = false;
}

// Clamps the size in rt itself, so DrawCamera reads the corrected height afterwards. Objects are
// remade for a new context, while a plain resize keeps their names and replaces the storage.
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
  // The Draw2D id outlives both resizes and context changes; only the texture behind it is
  // swapped, so ids already handed out stay good.
  if (!t.drawId)
    t.drawId = d2.RegisterExternal(t.color, t.width, t.height, true);
  else
    d2.UpdateExternal(t.drawId, t.color, t.width, t.height);
  rt.textureId = t.drawId;
}

// Looks in the material's own pointer, then the failed paths, then the shared cache, and only then
// reads the file. 0 means no texture, and DrawOne then takes the untextured variant.
GLuint Renderer::Impl::TextureFor(const Material& m) {
  if (m.texture.empty()) return 0;
  // Comparing the path catches a material whose texture name was changed after loading.
  if (m.gpuTexture && m.gpuTexture->generation == GLState::generation && m.gpuTexture->path == m.texture)
    return m.gpuTexture->tex;
  m.gpuTexture.reset();
  // This runs for each draw, so a failed file is remembered to avoid reading it and warning again
  // every time.
  if (badTextures.count(m.texture)) return 0;
  if (auto it = textures.find(m.texture); it != textures.end())
    if (auto t = it->second.lock(); t && t->generation == GLState::generation) {
      // The cache holds weak references: a texture lives only as long as some material shares it.
      m.gpuTexture = t;
      return t->tex;
    }
  // Only the file path is expanded; both caches are keyed by the name as the material gives it.
  std::string full = m.texture[0] == '/' ? m.texture : Paths::DataPath() + "/" + m.texture;
  int w = 0, h = 0, n = 0;
  stbi_uc* px = LoadDataPixels(full, w, h, n);
  if (!px) {
    LogWarning("Renderer: cannot read texture " + full);
    badTextures.insert(m.texture);
    return 0;
  }
  // Images are stored top row first; our uv origin is the bottom-left corner.
  std::vector<uint8_t> flipped(size_t(w) * size_t(h) * 4);
  // With h = 4, row 0 is copied from source row 3 and row 3 from source row 0.
  for (int y = 0; y < h; ++y) std::memcpy(&flipped[size_t(y) * size_t(w) * 4], px + size_t(h - 1 - y) * size_t(w) * 4, size_t(w) * 4);
  stbi_image_free(px);
  auto t = std::make_shared<GpuTexture>();
  t->path = m.texture;
  t->generation = GLState::generation;
  glGenTextures(1, &t->tex);
  // This replaces the active unit's texture. DrawCamera leaves unit 0 active, so the shadow map on
  // unit 1 is not disturbed.
  glBindTexture(GL_TEXTURE_2D, t->tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // Overwrites an entry that has expired or belongs to an older context.
  textures[m.texture] = t;
  m.gpuTexture = t;
  return t->tex;
}

}  // namespace hw
