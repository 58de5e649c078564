#pragma once
// Bursts an object's meshes into pieces that fly apart, tumble, fall to where the object
// stood, and shrink away after fadeTime seconds. Each renderer on the object and below it
// becomes a piece; a lone renderer is cut into up to piecesPerMesh chunks of its triangles.
// The source renderers are switched off. Visual only: the pieces do not collide.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Component.h"
#include "engine/system/Random.h"

namespace hw {

class GameObject;
class Transform;

class MeshExplosion : public Component {
 public:
  float force = 6.0f;        // outward speed, metres per second
  float upwardBias = 0.6f;   // extra upward speed, as a fraction of force
  float spin = 360.0f;       // maximum tumbling, degrees per second
  float gravity = 9.81f;
  float fadeTime = 3.0f;     // seconds until the pieces are gone
  int piecesPerMesh = 8;
  uint32_t seed = 7;

  // From the centre of the object's bounds, or from a given world point.
  void Explode();
  void Explode(const glm::vec3& origin);
  float FadeTime() const { return fadeTime; }
  bool Exploded() const { return exploded_; }
  // Pieces still flying or fading.
  bool Running() const { return !pieces_.empty(); }
  int PieceCount() const { return int(pieces_.size()); }
  GameObject* Piece(int i) const { return pieces_[size_t(i)].object; }

  void OnUpdate() override;
  void OnDisable() override;
  void OnDestroyed() override;

 private:
  struct PieceState {
    GameObject* object;
    const Transform* t;   // the object's transform, compared (never read) to see it is still ours
    glm::vec3 position;   // world
    glm::vec3 velocity;
    glm::quat rotation;   // world
    glm::vec3 angularVelocity;  // degrees per second, world axes
    glm::vec3 scale;      // local, at the start
    float restHeight;     // how far its centre sits above the floor when resting
  };
  void RemovePieces();
  // Forgets pieces that other code destroyed: a piece is ours while it is among our children.
  void DropLostPieces();
  std::vector<PieceState> pieces_;
  Random rng_;
  float age_ = 0.0f;
  float floorY_ = 0.0f;
  bool exploded_ = false;
};

}  // namespace hw
