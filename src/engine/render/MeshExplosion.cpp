/*
 * Blows an object's visible meshes apart and moves the pieces with its own simple gravity, floor
 * and spin. Explode cuts a lone mesh into chunks, or takes several meshes whole, switches their
 * renderers off and makes a child object for each piece with a seeded random velocity. OnUpdate
 * then moves, bounces, turns and shrinks the pieces, and destroys them at fadeTime. A child may
 * vanish in between, so DropLostPieces must run before the pointers in pieces_ are used.
 */
#include "engine/render/MeshExplosion.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/tasks/Time.h"

namespace hw {

HW_COMPONENT(MeshExplosion) {
  // Explode has two overloads; the cast picks the one without arguments.
  t.Field("force", &MeshExplosion::force)
      .Field("upwardBias", &MeshExplosion::upwardBias)
      .Field("spin", &MeshExplosion::spin)
      .Field("gravity", &MeshExplosion::gravity)
      .Field("fadeTime", &MeshExplosion::fadeTime)
      .Field("piecesPerMesh", &MeshExplosion::piecesPerMesh)
      .Field("seed", &MeshExplosion::seed)
      .ExposeGetter("exploded", [](const MeshExplosion& e) { return e.Exploded(); })
      .Method("Explode", static_cast<void (MeshExplosion::*)()>(&MeshExplosion::Explode));
}

namespace {

// Cuts a mesh into chunks by which cell of a small grid over its bounds each triangle's centre
// falls in. Each chunk keeps its own vertices, centred on the chunk's middle.
std::vector<std::pair<Mesh, glm::vec3>> CutMesh(const Mesh& src, int wanted) {
  // Finds the smallest cube of cells that holds `wanted`: 10 gives 3 a side, so up to 27 chunks.
  // Cells without a triangle make none.
  int cells = 1;
  while (cells * cells * cells < wanted) ++cells;
  // A flat mesh has no size along one axis, which would divide by zero below.
  glm::vec3 size = glm::max(src.bounds.Size(), glm::vec3(1e-4f));
  // An ordered map, so chunks come out in the same order each time and a seed gives each the same
  // random numbers.
  std::map<int, Mesh> chunks;
  for (size_t i = 0; i + 2 < src.indices.size(); i += 3) {
    uint32_t ia = src.indices[i], ib = src.indices[i + 1], ic = src.indices[i + 2];
    glm::vec3 c = (src.positions[ia] + src.positions[ib] + src.positions[ic]) / 3.0f;
    // A centre right on the upper bound lands on `cells`, one too many, hence the clamp.
    glm::ivec3 cell = glm::clamp(glm::ivec3((c - src.bounds.min) / size * float(cells)), glm::ivec3(0), glm::ivec3(cells - 1));
    Mesh& m = chunks[(cell.z * cells + cell.y) * cells + cell.x];
    for (uint32_t v : {ia, ib, ic}) {
      // Must come before the position is pushed, as the size is then the new vertex's index.
      m.indices.push_back(uint32_t(m.positions.size()));
      m.positions.push_back(src.positions[v]);
      m.normals.push_back(v < src.normals.size() ? src.normals[v] : glm::vec3(0, 1, 0));
      m.uvs.push_back(v < src.uvs.size() ? src.uvs[v] : glm::vec2(0));
    }
  }
  std::vector<std::pair<Mesh, glm::vec3>> out;
  for (auto& [key, m] : chunks) {
    m.RecalculateBounds();
    glm::vec3 centre = m.bounds.Center();
    // Puts the chunk's pivot in its middle, so it spins about itself; the bounds must be measured
    // again afterwards.
    for (auto& p : m.positions) p -= centre;
    m.RecalculateBounds();
    out.emplace_back(std::move(m), centre);
  }
  return out;
}

}  // namespace

void MeshExplosion::Explode() {
  Bounds b;
  std::vector<MeshRenderer*> rs;
  gameObject->GetComponentsInChildren(rs);
  for (MeshRenderer* r : rs)
    if (r->Visible()) b.Encapsulate(r->WorldBounds());
  // With nothing visible there is no box, so the object's own position serves as the origin.
  Explode(b.Empty() ? transform->Position() : b.Center());
}

void MeshExplosion::Explode(const glm::vec3& origin) {
  if (exploded_) return;
  // Set before the meshes are gathered, so a call that finds none still uses up the explosion.
  exploded_ = true;
  rng_.Reseed(seed);
  age_ = 0.0f;

  std::vector<MeshRenderer*> sources;
  gameObject->GetComponentsInChildren(sources);
  sources.erase(std::remove_if(sources.begin(), sources.end(), [](MeshRenderer* r) { return !r->Visible() || !r->GetMesh(); }),
                sources.end());
  if (sources.empty()) return;

  Bounds all;
  for (MeshRenderer* r : sources) all.Encapsulate(r->WorldBounds());
  // The lowest point of the whole object becomes the floor for its pieces.
  floorY_ = all.min.y;

  // Each piece: a mesh in its own space, the world matrix of that space, and its material.
  struct Part {
    std::shared_ptr<Mesh> mesh;
    glm::mat4 world;
    std::shared_ptr<Material> material;
  };
  std::vector<Part> parts;
  for (MeshRenderer* r : sources) {
    const glm::mat4 world = r->transform->LocalToWorldMatrix();
    // Cut pieces are open shells: show their insides too.
    auto material = std::make_shared<Material>(*r->material);
    // Set on a copy, because other renderers may share the original material.
    material->doubleSided = true;
    if (sources.size() == 1 && piecesPerMesh > 1) {
      for (auto& [chunk, centre] : CutMesh(*r->GetMesh(), piecesPerMesh))
        parts.push_back({std::make_shared<Mesh>(std::move(chunk)), world * glm::translate(glm::mat4(1.0f), centre), material});
    } else {
      parts.push_back({r->GetMesh(), world, material});
    }
    r->SetEnabled(false);
  }

  pieces_.reserve(parts.size());
  for (auto& part : parts) {
    GameObject* g = GameObject::Create(gameObject->name + " piece", transform);
    // Pieces live under this object, so hiding it hides them; their pose is set in world space.
    glm::vec3 pos = glm::vec3(part.world[3]);
    // Splits the matrix: the column lengths are the scale, the columns at unit length the
    // rotation. This holds for transforms without shear or mirroring.
    glm::vec3 scale(glm::length(glm::vec3(part.world[0])), glm::length(glm::vec3(part.world[1])),
                    glm::length(glm::vec3(part.world[2])));
    glm::mat3 rotM(glm::vec3(part.world[0]) / std::max(scale.x, 1e-6f), glm::vec3(part.world[1]) / std::max(scale.y, 1e-6f),
                   glm::vec3(part.world[2]) / std::max(scale.z, 1e-6f));
    glm::quat rot = glm::quat_cast(rotM);
    g->transform->SetPositionAndRotation(pos, rot);
    glm::vec3 parentScale = transform->LossyScale();
    // The piece is a child, so the parent's scale is divided out: 2 in the world under a parent of
    // 2 is 1 locally.
    glm::vec3 localScale = scale / glm::max(glm::abs(parentScale), glm::vec3(1e-6f));
    g->transform->SetLocalScale(localScale);
    auto* mr = g->AddComponent<MeshRenderer>();
    mr->SetMesh(part.mesh);
    mr->material = part.material;

    glm::vec3 out = pos - origin;
    float len = glm::length(out);
    // A piece right at the origin has no direction to take, so it goes up. The scatter added next
    // is shorter than 1 and cannot cancel this unit vector.
    glm::vec3 dir = len > 1e-4f ? out / len : glm::vec3(0, 1, 0);
    // A little scatter keeps pieces from flying in lockstep.
    dir = glm::normalize(dir + glm::vec3(rng_.NextFloat(-0.35f, 0.35f), rng_.NextFloat(0.0f, 0.35f), rng_.NextFloat(-0.35f, 0.35f)));
    // With force 5 and upwardBias 0.5, a piece gets 3 to 6 along its direction plus 2.5 upwards.
    glm::vec3 vel = dir * force * rng_.NextFloat(0.6f, 1.2f) + glm::vec3(0, force * upwardBias, 0);
    // Degrees per second about each axis, turned into radians in OnUpdate.
    glm::vec3 ang(rng_.NextFloat(-spin, spin), rng_.NextFloat(-spin, spin), rng_.NextFloat(-spin, spin));
    Bounds pb = part.mesh->bounds.Transformed(part.world);
    pieces_.push_back({g, g->transform, pos, vel, rot, ang, localScale, std::max(pos.y - pb.min.y, 0.0f)});
  }
}

void MeshExplosion::OnUpdate() {
  if (pieces_.empty()) return;
  DropLostPieces();
  float dt = Time::deltaTime;
  if (dt <= 0.0f) return;
  age_ += dt;
  if (age_ >= fadeTime) {
    RemovePieces();
    return;
  }
  // Shrink away over the last third of the fade.
  float shrinkStart = fadeTime * 2.0f / 3.0f;
  // With fadeTime 3 the shrinking starts at 2, and at 2.5 k is 0.5. A fadeTime of 0 has already
  // returned above, so the division is sound.
  float k = age_ < shrinkStart ? 1.0f : std::max(0.0f, 1.0f - (age_ - shrinkStart) / (fadeTime - shrinkStart));
  for (auto& p : pieces_) {
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
    float floor = floorY_ + p.restHeight * 0.5f;
    if (p.position.y < floor) {
      p.position.y = floor;
      // A quarter of the falling speed comes back: -4 becomes 1.
      if (p.velocity.y < 0.0f) p.velocity.y = -p.velocity.y * 0.25f;
      p.velocity.x *= 0.7f;
      p.velocity.z *= 0.7f;
      p.angularVelocity *= 0.7f;
    }
    float angle = glm::length(p.angularVelocity);
    // The length is the speed and the direction the axis, which is undefined near zero, so slow
    // spins are skipped. Multiplying on the left turns about world axes.
    if (angle > 1e-3f) p.rotation = glm::angleAxis(glm::radians(angle * dt), p.angularVelocity / angle) * p.rotation;
    p.object->transform->SetPositionAndRotation(p.position, p.rotation);
    // p.scale stays the starting scale, so k does not build up over frames.
    p.object->transform->SetLocalScale(p.scale * k);
  }
}

void MeshExplosion::DropLostPieces() {
  const auto& kids = transform->Children();
  // Compares addresses only and never follows p.t, which may point to a destroyed transform. A
  // piece moved to another parent is forgotten too.
  std::erase_if(pieces_, [&](const PieceState& p) { return std::find(kids.begin(), kids.end(), p.t) == kids.end(); });
}

void MeshExplosion::RemovePieces() {
  DropLostPieces();
  for (auto& p : pieces_) GameObject::Destroy(p.object);
  pieces_.clear();
}

// Pieces are removed when the component goes off, not left hanging in place.
void MeshExplosion::OnDisable() { RemovePieces(); }

// Only forgets the pieces; unlike RemovePieces it touches neither their objects nor the child
// list.
void MeshExplosion::OnDestroyed() { pieces_.clear(); }

}  // namespace hw
