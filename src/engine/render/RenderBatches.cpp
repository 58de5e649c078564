// What the cameras draw: static renderers merged when a scene loads (colours in the vertices,
// so one draw holds every look of a room or a stretch of town), the visible runs of each
// batch, this frame's moving renderers merged by look, and the rest one by one.
#include "engine/render/RendererInternal.h"

namespace hw {

using namespace render_detail;

namespace {
constexpr float kCell = 48.0f;  // the grid that splits what lies outside the rooms

bool Inside(const Bounds& inner, const Bounds& outer, float slack) {
  return inner.min.x >= outer.min.x - slack && inner.min.y >= outer.min.y - slack && inner.min.z >= outer.min.z - slack &&
         inner.max.x <= outer.max.x + slack && inner.max.y <= outer.max.y + slack && inner.max.z <= outer.max.z + slack;
}
bool Overlap(const Bounds& a, const Bounds& b, float shrink) {
  return a.min.x + shrink < b.max.x && b.min.x + shrink < a.max.x && a.min.y + shrink < b.max.y &&
         b.min.y + shrink < a.max.y && a.min.z + shrink < b.max.z && b.min.z + shrink < a.max.z;
}
}  // namespace

int Renderer::Impl::Region(const Bounds& b) const {
  if (cells.empty() || b.Empty()) return cells.empty() ? 0 : kShell;
  int best = -1;
  float bestVolume = 0.0f;
  bool touches = false;
  for (size_t i = 0; i < cellBounds.size(); ++i) {
    const Bounds& c = cellBounds[i];
    if (Inside(b, c, 0.01f)) {
      glm::vec3 s = c.Size();
      float v = s.x * s.y * s.z;
      if (best < 0 || v < bestVolume) {
        best = int(i);
        bestVolume = v;
      }
    } else if (!touches && Overlap(b, c, -0.02f)) {  // touching counts: a slab between storeys
      touches = true;
    }
  }
  if (best >= 0) return best;
  return touches ? kShell : OutsideRegion();
}

int Renderer::Impl::RegionOf(const glm::vec3& p) const {
  int best = OutsideRegion();
  float bestVolume = 0.0f;
  for (size_t i = 0; i < cellBounds.size(); ++i) {
    if (!cellBounds[i].Contains(p)) continue;
    glm::vec3 s = cellBounds[i].Size();
    float v = s.x * s.y * s.z;
    if (best == OutsideRegion() || v < bestVolume) {
      best = int(i);
      bestVolume = v;
    }
  }
  return best;
}

Renderer::Impl::MergeKey Renderer::Impl::KeyFor(const Material& m, const Bounds& b, int layer, bool castShadows) const {
  MergeKey k;
  k.emission = m.emission;
  k.unlit = m.unlit;
  k.doubleSided = m.doubleSided;
  k.castShadows = castShadows;
  k.layer = layer;
  k.region = Region(b);
  if (k.region == kShell || k.region == OutsideRegion()) {
    glm::vec3 c = b.Center();
    k.gx = int(std::floor(c.x / kCell));
    k.gz = int(std::floor(c.z / kCell));
  }
  return k;
}

void Renderer::Impl::BuildCells() {
  cells.clear();
  cellBounds.clear();
  for (VisibilityCell* c : VisibilityCell::All()) {
    if (c->gameObject->IsDestroyed()) continue;
    cells.push_back(c);
    cellBounds.push_back(c->WorldBounds());
  }
  seenVisibilityChanges = ~0u;
  RefreshPortals();
}

void Renderer::Impl::RefreshPortals() {
  if (seenVisibilityChanges == VisibilityChanges()) return;
  seenVisibilityChanges = VisibilityChanges();
  // A cell that went is never culled again; its table slot stays so batch regions keep.
  for (size_t i = 0; i < cells.size(); ++i) {
    if (!cells[i]) continue;
    bool live = false;
    for (VisibilityCell* c : VisibilityCell::All())
      if (c == cells[i]) live = true;
    if (!live) {
      cells[i] = nullptr;
      cellBounds[i] = Bounds{};
    }
  }
  portals.clear();
  portalSides.clear();
  regionPortals.assign(cells.size() + 1, {});
  auto regionOfCell = [this](const VisibilityCell* c) {
    if (!c) return OutsideRegion();
    for (size_t i = 0; i < cells.size(); ++i)
      if (cells[i] == c) return int(i);
    return -2;  // not in the table: the portal leads nowhere we know
  };
  for (VisibilityPortal* p : VisibilityPortal::All()) {
    if (p->gameObject->IsDestroyed()) continue;
    int a = regionOfCell(p->front), b = regionOfCell(p->back);
    if (a == -2 || b == -2 || a == b) continue;
    int index = int(portals.size());
    portals.push_back(p);
    portalSides.push_back(a);
    portalSides.push_back(b);
    regionPortals[size_t(a)].push_back(index);
    regionPortals[size_t(b)].push_back(index);
  }
  regionVisible.assign(cells.size() + 1, 1);
}

void Renderer::Impl::VisitRegion(int region, glm::vec4 rect, int depth, const glm::mat4& viewProj, const Frustum& fr,
                                 const glm::vec3& camPos) {
  regionVisible[size_t(region)] = 1;
  if (depth >= 8) return;  // enough rooms deep for any house
  for (int pi : regionPortals[size_t(region)]) {
    const VisibilityPortal* p = portals[size_t(pi)];
    if (!p->Open()) continue;
    int other = portalSides[size_t(pi) * 2] == region ? portalSides[size_t(pi) * 2 + 1] : portalSides[size_t(pi) * 2];
    Bounds pb = p->WorldBounds();
    if (!fr.Intersects(pb)) continue;
    // The portal's rectangle on screen (in -1..1), cut by the rectangle we look through.
    glm::vec4 r = rect;
    Bounds grown = pb;
    grown.Encapsulate(pb.min - glm::vec3(0.3f));
    grown.Encapsulate(pb.max + glm::vec3(0.3f));
    if (!grown.Contains(camPos)) {
      glm::vec2 lo(1e9f), hi(-1e9f);
      bool behind = false;
      for (int c = 0; c < 8 && !behind; ++c) {
        glm::vec3 q((c & 1) ? pb.max.x : pb.min.x, (c & 2) ? pb.max.y : pb.min.y, (c & 4) ? pb.max.z : pb.min.z);
        glm::vec4 h = viewProj * glm::vec4(q, 1.0f);
        if (h.w <= 1e-3f) {
          behind = true;  // a corner behind the eye: the portal may cover the whole view
          break;
        }
        glm::vec2 n(h.x / h.w, h.y / h.w);
        lo = glm::min(lo, n);
        hi = glm::max(hi, n);
      }
      if (!behind) r = glm::vec4(std::max(r.x, lo.x), std::max(r.y, lo.y), std::min(r.z, hi.x), std::min(r.w, hi.y));
    }
    if (r.x >= r.z || r.y >= r.w) continue;
    glm::vec4& seen = regionRect[size_t(other)];
    seen = glm::vec4(std::min(seen.x, r.x), std::min(seen.y, r.y), std::max(seen.z, r.z), std::max(seen.w, r.w));
    if (regionVisible[size_t(other)] && depth > 0) continue;  // reached already; its openings too
    VisitRegion(other, r, depth + 1, viewProj, fr, camPos);
  }
}

void Renderer::Impl::ComputeVisibility(const glm::mat4& viewProj, const Frustum& fr, const glm::vec3& camPos) {
  const glm::vec4 whole(-1, -1, 1, 1), none(1, 1, -1, -1);
  if (cells.empty()) {
    regionVisible.assign(1, 1);
    regionRect.assign(1, whole);
    cameraRegion = 0;
    return;
  }
  for (size_t i = 0; i < cells.size(); ++i) regionVisible[i] = cells[i] ? 0 : 1;  // gone: never culled
  regionVisible[cells.size()] = 0;
  regionRect.assign(cells.size() + 1, none);
  cameraRegion = RegionOf(camPos);
  regionRect[size_t(cameraRegion)] = whole;
  VisitRegion(cameraRegion, glm::vec4(-1, -1, 1, 1), 0, viewProj, fr, camPos);
  // A camera standing in an opening (a doorway, or a key hole in a shut door) sees both sides.
  for (size_t i = 0; i < portals.size(); ++i) {
    Bounds pb = portals[i]->WorldBounds();
    pb.Encapsulate(pb.min - glm::vec3(0.05f));
    pb.Encapsulate(pb.max + glm::vec3(0.05f));
    if (!pb.Contains(camPos)) continue;
    for (int side = 0; side < 2; ++side) {
      int region = portalSides[i * 2 + size_t(side)];
      if (regionVisible[size_t(region)]) continue;
      regionRect[size_t(region)] = whole;
      VisitRegion(region, whole, 0, viewProj, fr, camPos);
    }
  }
}

void Renderer::Impl::PrepareBatches() {
  strays.clear();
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
      if (r && !in && r->Visible()) strays.push_back(r);  // moved, re-meshed or re-materialed since batching
      bool visible = in && r->Visible();
      m.shown = visible;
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

bool Renderer::Impl::CullBatch(Batch& b, const Frustum& fr) {
  // Its members one by one, against the view through the openings its room is seen by: from a
  // room, most of the outside behind the walls round a window is left out.
  b.viewCounts.clear();
  b.viewOffsets.clear();
  b.viewTriangles = 0;
  bool open = false;
  for (const Member& m : b.members) {
    if (!m.shown || !fr.Intersects(m.bounds)) {
      open = false;
      continue;
    }
    b.viewTriangles += int(m.indexCount / 3);
    const void* off = reinterpret_cast<const void*>(uintptr_t(m.firstIndex) * sizeof(uint32_t));
    if (open && reinterpret_cast<uintptr_t>(b.viewOffsets.back()) + uintptr_t(b.viewCounts.back()) * sizeof(uint32_t) ==
                    reinterpret_cast<uintptr_t>(off)) {
      b.viewCounts.back() += GLsizei(m.indexCount);
    } else {
      b.viewCounts.push_back(GLsizei(m.indexCount));
      b.viewOffsets.push_back(off);
    }
    open = true;
  }
  return !b.viewCounts.empty();
}

void Renderer::Impl::AddMoving(MeshRenderer* r) {
  const auto& mesh = r->GetMesh();
  if (!mesh || mesh->indices.empty()) return;
  const Material& mat = *r->material;
  const glm::mat4 model = r->transform->LocalToWorldMatrix();
  const Bounds bounds = mesh->bounds.Transformed(model);
  const int layer = r->gameObject->layer;
  if (mat.Transparent() || !mat.texture.empty() || !mesh->colors.empty()) {
    Item it;
    it.mesh = mesh.get();
    it.material = r->material.get();
    it.model = model;
    it.bounds = bounds;
    it.layer = layer;
    it.region = Region(bounds);
    it.castShadows = r->castShadows;
    it.sortKey = 0.0f;
    items.push_back(it);
    return;
  }
  // Merged with the others of its look in its part of the town.
  const MergeKey key = KeyFor(mat, bounds, layer, r->castShadows);
  DynamicGroup* g = nullptr;
  for (auto& d : dynamic)
    if (d.key == key) {
      g = &d;
      break;
    }
  if (!g) {
    dynamic.emplace_back();
    g = &dynamic.back();
    g->key = key;
    g->material.color = glm::vec4(1.0f);
    g->material.emission = key.emission;
    g->material.unlit = key.unlit;
    g->material.doubleSided = key.doubleSided;
  }
  g->mesh.Append(*mesh, model);
  // What the shadow map needs to know of it (RenderShadows.cpp).
  const uintptr_t id[2] = {reinterpret_cast<uintptr_t>(mesh.get()), uintptr_t(mesh->version)};
  g->shapeKey = HashBytes(HashBytes(g->shapeKey, &model, sizeof model), id, sizeof id);
  g->mesh.colors.resize(g->mesh.positions.size(), mat.color);
  ++g->members;
}

void Renderer::Impl::GatherItems() {
  for (auto& g : dynamic) {
    g.mesh.positions.clear();
    g.mesh.normals.clear();
    g.mesh.uvs.clear();
    g.mesh.colors.clear();
    g.mesh.indices.clear();
    g.mesh.bounds = Bounds{};
    g.members = 0;
    g.shapeKey = kHashSeed;
  }
  for (MeshRenderer* r : strays) AddMoving(r);
  for (MeshRenderer* r : MeshRenderer::All())
    if (r->batchIndex < 0 && r->Visible()) AddMoving(r);
  for (auto& g : dynamic)
    if (g.members > 0) UploadMesh(g.mesh, &uploadScratch);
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
  // The unloading scene's cells and openings go with it.
  for (VisibilityCell* c : VisibilityCell::All())
    if (c->gameObject->GetScene() == &scene)
      for (size_t i = 0; i < impl_->cells.size(); ++i)
        if (impl_->cells[i] == c) {
          impl_->cells[i] = nullptr;
          impl_->cellBounds[i] = Bounds{};
        }
  impl_->seenVisibilityChanges = ~0u;
}

void Renderer::RebuildStaticBatches() {
  auto& batches = impl_->batches;
  for (auto& b : batches)
    for (auto& m : b.members)
      if (m.renderer) m.renderer->batchIndex = m.renderer->batchSlot = -1;
  batches.clear();
  impl_->BuildCells();

  // Group by what is left of the look once the colour goes into the vertices, by layer, and
  // by where it lies: each room on its own (so a room is culled, and lit by its own lamps, as
  // one draw), and outside the rooms by a coarse grid cell so far parts of the town are
  // culled as whole batches.
  std::map<Impl::MergeKey, std::vector<MeshRenderer*>> groups;
  for (MeshRenderer* r : MeshRenderer::All()) {
    if (!r->isStatic || r->batchIndex == -2 || r->gameObject->IsDestroyed() || !r->material) continue;
    const Material& mat = *r->material;
    if (mat.Transparent() || !mat.texture.empty()) continue;  // blended ones sort back to front on their own
    const auto& mesh = r->GetMesh();
    if (!mesh || mesh->indices.empty() || !mesh->colors.empty()) continue;
    groups[impl_->KeyFor(mat, r->WorldBounds(), r->gameObject->layer, r->castShadows)].push_back(r);
  }
  for (auto& [key, rs] : groups) {
    if (rs.size() < 2) continue;  // nothing to gain
    Impl::Batch b;
    b.material = std::make_shared<Material>(*rs.front()->material);
    b.material->color = glm::vec4(1.0f);
    b.material->enabled = true;
    b.layer = key.layer;
    b.region = key.region;
    b.castShadows = key.castShadows;
    b.mesh = std::make_shared<Mesh>();
    size_t nv = 0, ni = 0;
    for (MeshRenderer* r : rs) {
      nv += r->GetMesh()->positions.size();
      ni += r->GetMesh()->indices.size();
    }
    b.mesh->positions.reserve(nv);
    b.mesh->normals.reserve(nv);
    b.mesh->uvs.reserve(nv);
    b.mesh->colors.reserve(nv);
    b.mesh->indices.reserve(ni);
    for (MeshRenderer* r : rs) {
      const Mesh* m = r->GetMesh().get();
      uint32_t first = uint32_t(b.mesh->indices.size());
      b.mesh->Append(*m, r->transform->LocalToWorldMatrix());
      b.mesh->colors.resize(b.mesh->positions.size(), r->material->color);
      r->batchIndex = int(batches.size());
      r->batchSlot = int(b.members.size());
      b.members.push_back({r, m, r->material, r->material->version, r->transform->Version(), first,
                           uint32_t(m->indices.size()), r->WorldBounds()});
    }
    b.bounds = b.mesh->bounds;
    batches.push_back(std::move(b));
  }
  stats_.staticBatches = int(batches.size());
}

}  // namespace hw
