/*
 * Keeps each renderer's mesh and material, and the list of live renderers that batching walks. The
 * constructor makes a private material, OnCreate puts the authored fields into it if no code
 * touched it first, and GetMesh builds the primitive on first request. Colour changes go through
 * OwnMaterial, which copies a shared material before it is written.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"

namespace hw {

HW_ENUM_NAMES(PrimitiveShape, {{"Box", 0}, {"Plane", 1}, {"Sphere", 2}, {"Capsule", 3}, {"Cylinder", 4}});

HW_COMPONENT(MeshRenderer) {
  t.Field("shape", &MeshRenderer::shape)
      .Field("size", &MeshRenderer::size)
      .Field("color", &MeshRenderer::color)
      .Field("texture", &MeshRenderer::texture)
      .Field("emission", &MeshRenderer::emission)
      .Field("static", &MeshRenderer::isStatic)
      .Field("castShadows", &MeshRenderer::castShadows)
      .ExposeGetter("visible", [](const MeshRenderer& r) { return r.Visible(); });
}

namespace {
std::vector<MeshRenderer*>& AllList() {
  static std::vector<MeshRenderer*> all;
  return all;
}
}  // namespace

const std::vector<MeshRenderer*>& MeshRenderer::All() { return AllList(); }

// ownMaterial_ and material start as two references to one object, the baseline for the
// use_count() > 2 test in OwnMaterial.
MeshRenderer::MeshRenderer() {
  ownMaterial_ = Material::Create(color);
  material = ownMaterial_;
  allIndex_ = AllList().size();
  AllList().push_back(this);
}

// A batch member holds a raw pointer to this renderer, so it is cleared here too; ForgetRenderer
// sets batchIndex to -1, so nothing repeats after OnDestroyed.
MeshRenderer::~MeshRenderer() {
  if (batchIndex >= 0)
    if (Renderer* r = Renderer::Instance()) r->ForgetRenderer(this);
  // Swap-remove keeps unloading thousands of renderers linear.
  auto& all = AllList();
  if (allIndex_ < all.size() && all[allIndex_] == this) {
    all[allIndex_] = all.back();
    // The moved entry must learn its new slot or its own removal would miss it: when slot 1 of 5
    // leaves, the renderer from slot 4 records 1.
    all[allIndex_]->allIndex_ = allIndex_;
    all.pop_back();
  }
}

void MeshRenderer::OnCreate() {
  // Authored values arrive before creation; code that replaced or already changed the
  // material keeps what it set.
  if (material == ownMaterial_ && ownMaterial_ && ownMaterial_->version == 1) {
    ownMaterial_->color = color;
    ownMaterial_->emission = emission;
    if (!texture.empty()) ownMaterial_->texture = texture;
    ++ownMaterial_->version;
  }
}

void MeshRenderer::OnDestroyed() {
  if (batchIndex >= 0)
    if (Renderer* r = Renderer::Instance()) r->ForgetRenderer(this);
}

void MeshRenderer::SetPrimitive(PrimitiveShape s, glm::vec3 sz) {
  shape = s;
  size = sz;
  meshFromFields_ = true;
  mesh_ = Mesh::Primitive(s, sz);
}

void MeshRenderer::SetMesh(std::shared_ptr<Mesh> mesh) {
  mesh_ = std::move(mesh);
  // Makes a null mesh stick: GetMesh then returns null instead of building the primitive again.
  meshFromFields_ = false;
}

const std::shared_ptr<Mesh>& MeshRenderer::GetMesh() {
  if (!mesh_ && meshFromFields_) mesh_ = Mesh::Primitive(shape, size);
  return mesh_;
}

Material& MeshRenderer::OwnMaterial() {
  if (!material) {
    ownMaterial_ = Material::Create(color);
    material = ownMaterial_;
  } else if (material != ownMaterial_ || material.use_count() > 2) {
    // Shared with other renderers (or a static batch): change a copy, not everyone's.
    ownMaterial_ = std::make_shared<Material>(*material);
    // A copy of version 1 becomes 2, so a later OnCreate takes it as changed and leaves it alone.
    ownMaterial_->version = material->version + 1;
    material = ownMaterial_;
  }
  return *material;
}

void MeshRenderer::SetColor(const glm::vec4& c) {
  color = c;
  OwnMaterial().SetColor(c);
}

void MeshRenderer::SetEmission(const glm::vec3& e) {
  emission = e;
  OwnMaterial().SetEmission(e);
}

Bounds MeshRenderer::WorldBounds() {
  const auto& m = GetMesh();
  if (!m) return {};
  return m->bounds.Transformed(transform->LocalToWorldMatrix());
}

// Being const it cannot build the mesh, so a primitive still waiting for GetMesh counts as
// present.
bool MeshRenderer::Visible() const {
  return IsActiveAndEnabled() && material && material->enabled && (mesh_ || meshFromFields_);
}

}  // namespace hw
