#pragma once
// Draws a mesh with a material at its object's transform. Authored in scene files as
//   component MeshRenderer { shape Box  size 1 2 1  color #aa8866  texture "textures/brick.png"
//                            emission 0 0 0  static true }
// Static renderers are merged per material when the scene loads, so they must not move after;
// switching one off (or its object, or its material) still hides it.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace hw {

class MeshRenderer : public Component {
 public:
  MeshRenderer();
  ~MeshRenderer() override;

  // Authored fields; the mesh and material are built from them on first use unless set in code.
  PrimitiveShape shape = PrimitiveShape::Box;
  glm::vec3 size{1.0f};
  glm::vec4 color{1.0f};
  std::string texture;
  glm::vec3 emission{0.0f};
  bool isStatic = false;  // authored as "static"
  bool castShadows = true;

  std::shared_ptr<Material> material;

  void SetPrimitive(PrimitiveShape s, glm::vec3 sz);
  void SetMesh(std::shared_ptr<Mesh> mesh);
  const std::shared_ptr<Mesh>& GetMesh();
  const Mesh* MeshIfAny() const { return mesh_.get(); }
  // Colour of this renderer only: a shared material is copied first.
  void SetColor(const glm::vec4& c);
  void SetEmission(const glm::vec3& e);
  // Makes `material` this renderer's own copy and returns it (for per-object changes).
  Material& OwnMaterial();

  // World-space box around the mesh.
  Bounds WorldBounds();
  // Whether it would draw this frame: active, enabled, with an enabled material and a mesh.
  bool Visible() const;

  void OnCreate() override;
  void OnDestroyed() override;

  // Every live renderer (drawn or not), in no particular order.
  static const std::vector<MeshRenderer*>& All();

  // Set by the renderer's static batching: the batch and slot this renderer was merged into.
  int batchIndex = -1;
  int batchSlot = -1;

 private:
  std::shared_ptr<Mesh> mesh_;
  std::shared_ptr<Material> ownMaterial_;  // the one made from the authored fields
  size_t allIndex_ = 0;
  bool meshFromFields_ = true;
};

}  // namespace hw
