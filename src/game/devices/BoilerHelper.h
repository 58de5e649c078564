#pragma once
// The basement's boiler: it lets off steam while the player is near, and bursts when its valve
// has been turned all the way (ValveController). Visual and sound only; the valve keeps the
// stored state.
#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

namespace hw {
class Collider;
class MeshExplosion;
class ParticleSystem;
class Transform;
}  // namespace hw

class BoilerHelper : public hw::Component {
 public:
  hw::ParticleSystem* smoke = nullptr;      // the scene object "SmokeBurstWhite"
  hw::ParticleSystem* explosion = nullptr;  // the scene object "ExplosionRoundFire"
  float distToActivate = 10.0f;
  hw::AudioClipRef steamClip, explosionClip;
  hw::MeshExplosion* meshExplosion = nullptr;  // on the boiler's own object
  int frameCount = 60;  // the distance check runs every this many frames
  hw::Collider* collider_1 = nullptr;  // optional; switched off by the burst
  hw::Collider* collider_2 = nullptr;

  // Bursts the boiler: fire, flying pieces, its own look and colliders off, the bang.
  void Explosion();
  bool Destroyed() const { return destroyed; }
  // How long the pieces take to fade (0 without a mesh-explosion effect).
  float FadeTime() const;

  void OnCreate() override;
  void OnLateUpdate() override;

 private:
  hw::Transform* boilerTransform = nullptr;
  bool destroyed = false;

  friend struct BoilerFields;
};
