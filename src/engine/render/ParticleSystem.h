#pragma once
// Simple particle effects: camera-facing sprites emitted from the object's transform, moving
// with gravity and drag, growing or shrinking and fading from a start to an end colour.
// Presets give the game's sparks, smoke and explosion; authored fields tune them.
//
//   component ParticleSystem { preset Smoke  emissionRate 20 }
//
// Activating the object plays it (playOnAwake); deactivating stops it and clears its particles.
// It runs on scaled time and its own random stream, so a seed repeats exactly.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/InstanceList.h"
#include "engine/system/Random.h"

namespace hw {

enum class ParticlePreset { None, Sparks, Smoke, Explosion };
enum class ParticleShape { Cone, Sphere };  // cone: around the forward (+Z) axis
enum class ParticleBlend { Alpha, Additive };

class ParticleSystem : public Component {
 public:
  ParticleSystem();
  ~ParticleSystem() override;

  // Applied when created: it sets every field below that still has its default value.
  ParticlePreset preset = ParticlePreset::None;
  bool playOnAwake = true;
  bool loop = true;
  float duration = 2.0f;      // seconds of emission per cycle
  float emissionRate = 10.0f; // particles per second while playing
  int burstCount = 0;         // emitted at once when it starts playing
  int maxParticles = 256;
  glm::vec2 lifetime{1.0f, 2.0f};  // min, max seconds
  glm::vec2 speed{1.0f, 2.0f};     // min, max metres per second
  glm::vec2 startSize{0.1f, 0.2f}; // min, max metres
  float endSizeScale = 1.0f;       // size at the end of life, relative to the start
  glm::vec4 startColor{1.0f};
  glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
  float gravity = 0.0f;  // multiples of 9.81 m/s2 downwards (negative rises)
  float drag = 0.0f;     // fraction of speed lost per second
  ParticleShape shape = ParticleShape::Cone;
  float coneAngle = 25.0f;  // degrees from the axis
  float radius = 0.05f;     // of the emitting disc or ball
  ParticleBlend blend = ParticleBlend::Alpha;
  uint32_t seed = 1;

  struct Particle {
    glm::vec3 position;  // world
    glm::vec3 velocity;
    glm::vec4 color;
    float age;
    float life;
    float size0;
    float size;
  };

  // Sets every tunable field to the preset's values (code can call it any time).
  void ApplyPreset(ParticlePreset p);
  void Play();
  // Stops emitting; live particles finish their lives unless `clear`.
  void Stop(bool clear = false);
  void Clear();
  void Emit(int count);
  // Playing from Play() until it is stopped, or until a non-looping run has emitted and its
  // last particle died.
  bool IsPlaying() const { return playing_; }
  bool IsEmitting() const { return emitting_; }
  int ParticleCount() const { return int(particles_.size()); }
  const std::vector<Particle>& Particles() const { return particles_; }
  // Advances by dt seconds (OnUpdate does this with the scaled frame time).
  void Simulate(float dt);

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

  // The enabled systems on active objects (an InstanceList: in it from OnEnable to
  // OnDisable, in no set order).
  static const std::vector<ParticleSystem*>& All();

 private:
  static inline InstanceList<ParticleSystem> all_;
  InstanceSlot slot_;
  void EmitOne();
  std::vector<Particle> particles_;
  Random rng_;
  float elapsed_ = 0.0f;
  float emitDebt_ = 0.0f;
  bool playing_ = false;
  bool emitting_ = false;
  bool presetApplied_ = false;
};

}  // namespace hw
