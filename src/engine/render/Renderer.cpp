/*
 * Runs the frame from start to present. LateFrame times the frame, calls Render, swaps the window
 * and then empties the 2D and debug lists. Render gathers lights, portals, batches and items in
 * that order, sorts the cameras, fills the shadow map, and draws everything into an offscreen
 * scene target that is copied to the window last. ReadPixels and SaveScreenshot read that same
 * target, so they work only once Render has completed a frame.
 */
#include "engine/render/Renderer.h"

#include "engine/render/RendererInternal.h"

namespace hw {

using namespace render_detail;

Renderer::Renderer(Window* window) : impl_(std::make_unique<Impl>()) {
  // Set before the early returns, so a renderer without a context is still found through
  // Instance().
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
    // Init may have stopped halfway. The destructor calls Shutdown again, so it has to bear a
    // second call, and also one where Init never ran.
    impl_->Shutdown();
    return;
  }
  impl_->gl = true;
}

Renderer::~Renderer() {
  impl_->Shutdown();
  // Mesh renderers can outlive this module; -1 stops them from pointing into batches that are
  // about to go.
  for (auto& b : impl_->batches)
    for (auto& m : b.members)
      if (m.renderer) m.renderer->batchIndex = m.renderer->batchSlot = -1;
  if (instance_ == this) instance_ = nullptr;
}

bool Renderer::Available() const {
  // The generation check catches a reopened window: a context is alive again, but the object names
  // held here belong to the old one.
  return impl_->gl && GLState::alive && impl_->generation == GLState::generation;
}

void Renderer::Finish() {
  if (Available()) glFinish();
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
  // Items hold raw mesh and material pointers, so last frame's are dropped before anything new is
  // gathered.
  I.items.clear();
  I.GatherLights();
  I.RefreshPortals();
  I.PrepareBatches();
  I.GatherItems();

  I.cameras.clear();
  for (Camera* c : Camera::All())
    if (c->IsActiveAndEnabled()) I.cameras.push_back(c);
  // Cameras drawing into textures go first so the screen cameras (and the UI) see this frame's;
  // then by depth, in creation order where equal. An insertion sort: a handful of cameras, and
  // std::stable_sort would take a buffer from the heap every frame.
  auto before = [](const Camera* a, const Camera* b) {
    // With screen cameras at depths 5 and 0 and a texture camera at depth 9, the order is 9, 0, 5:
    // the target decides before depth does.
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
  // glClear obeys the scissor box and the depth mask, so either one left over from an earlier pass
  // would keep old pixels or old depth.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (Camera* c : I.cameras) I.DrawCamera(*c, c->targetTexture == nullptr);

  glBindFramebuffer(GL_FRAMEBUFFER, I.sceneFbo);
  if (DebugDraw::enabled && main && !main->targetTexture) {
    glm::vec4 px = main->PixelRect();
    GLint vh = GLint(std::lround(px.w));
    // PixelRect counts y from the top, GL from the bottom. In a 720 pixel high target, a view at y
    // 0 with height 360 starts at GL row 360.
    glViewport(GLint(std::lround(px.x)), I.sceneH - GLint(std::lround(px.y)) - vh, GLint(std::lround(px.z)), vh);
    I.DrawLines(main->ViewProjectionMatrix());
  }
  if (DebugDraw::enabled && drawOverlay) I.DrawOverlay();
  I.Draw2DList();

  // Present: the frame stays in our own target, so a screenshot can read it later. Copied to
  // the window only when it is shown (a costly pass in the software driver).
  if (present) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, I.sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, I.sceneW, I.sceneH, 0, 0, I.sceneW, I.sceneH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  I.frameDrawn = true;
  stats_.cpuMs = std::chrono::duration<float, std::milli>(Clock::now() - start).count();
}

void Renderer::LateFrame() {
  Impl& I = *impl_;
  auto now = Clock::now();
  // The first call has no earlier time to measure from, so it records nothing. Later ones measure
  // from one LateFrame to the next, swap included, even when nothing is drawn.
  if (I.haveLastFrame) {
    stats_.frameMs = std::chrono::duration<float, std::milli>(now - I.lastFrame).count();
    I.frameTimes[I.frameCursor] = stats_.frameMs;
    // The cursor wraps from 119 to 0, so once the ring is full it points at the oldest time.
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
  // GL returns the bottom row first. At height 720, output row 0 is copied from raw row 719, which
  // is why a second buffer is needed.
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
