// What the cameras draw: static renderers merged per material when a scene loads, the visible runs
// of each batch, and this frame's other renderers.
#include "engine/render/RendererInternal.h"

namespace hw {

using namespace render_detail;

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

}  // namespace hw
