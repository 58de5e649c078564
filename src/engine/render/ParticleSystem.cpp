/*
 * Emits, moves and retires particles on the CPU, in world space, so those already emitted do not
 * follow the transform. OnCreate settles the fields and seeds the random stream, OnEnable lists
 * the system and may start it, and Simulate then emits, ages and compacts the particles each
 * frame. Two flags steer this: emitting_ means new particles are due, while playing_ lasts until
 * the remaining ones have died.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/tasks/Time.h"

namespace hw {

// Each number is the position of its enumerator in ParticleSystem.h, so reordering an enum there
// means changing its table here.
HW_ENUM_NAMES(ParticlePreset, {{"None", 0}, {"Sparks", 1}, {"Smoke", 2}, {"Explosion", 3}});
HW_ENUM_NAMES(ParticleShape, {{"Cone", 0}, {"Sphere", 1}});
HW_ENUM_NAMES(ParticleBlend, {{"Alpha", 0}, {"Additive", 1}});

HW_COMPONENT(ParticleSystem) {
  t.Field("preset", &ParticleSystem::preset)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("loop", &ParticleSystem::loop)
      .Field("duration", &ParticleSystem::duration)
      .Field("emissionRate", &ParticleSystem::emissionRate)
      .Field("burstCount", &ParticleSystem::burstCount).Range(0, 10000)  // each one a particle slot
      .Field("maxParticles", &ParticleSystem::maxParticles).Range(0, 10000)
      .Field("lifetime", &ParticleSystem::lifetime)
      .Field("speed", &ParticleSystem::speed)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("endSizeScale", &ParticleSystem::endSizeScale)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("endColor", &ParticleSystem::endColor)
      .Field("gravity", &ParticleSystem::gravity)
      .Field("drag", &ParticleSystem::drag)
      .Field("shape", &ParticleSystem::shape)
      .Field("coneAngle", &ParticleSystem::coneAngle)
      .Field("radius", &ParticleSystem::radius)
      .Field("blend", &ParticleSystem::blend)
      .Field("seed", &ParticleSystem::seed)
      .ExposeGetter("isPlaying", [](const ParticleSystem& p) { return p.IsPlaying(); })
      .ExposeGetter("particleCount", [](const ParticleSystem& p) { return p.ParticleCount(); })
      .Method("Play", &ParticleSystem::Play)
      .Method("Clear", &ParticleSystem::Clear);
}

namespace {
constexpr float kPi = 3.14159265358979f;
}  // namespace

const std::vector<ParticleSystem*>& ParticleSystem::All() { return all_.Items(); }

ParticleSystem::ParticleSystem() = default;
ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::ApplyPreset(ParticlePreset p) {
  switch (p) {
    case ParticlePreset::None: break;
    case ParticlePreset::Sparks:
      loop = true; duration = 1.0f; emissionRate = 40.0f; burstCount = 0; maxParticles = 128;
      lifetime = {0.2f, 0.5f}; speed = {2.0f, 4.5f}; startSize = {0.02f, 0.05f}; endSizeScale = 0.3f;
      startColor = {1.0f, 0.9f, 0.5f, 1.0f}; endColor = {1.0f, 0.4f, 0.1f, 0.0f};
      gravity = 1.0f; drag = 0.5f; shape = ParticleShape::Cone; coneAngle = 50.0f; radius = 0.02f;
      blend = ParticleBlend::Additive;
      break;
    case ParticlePreset::Smoke:
      loop = true; duration = 3.0f; emissionRate = 12.0f; burstCount = 0; maxParticles = 96;
      lifetime = {2.0f, 3.5f}; speed = {0.4f, 0.9f}; startSize = {0.3f, 0.5f}; endSizeScale = 3.0f;
      startColor = {0.85f, 0.85f, 0.85f, 0.55f}; endColor = {0.7f, 0.7f, 0.7f, 0.0f};
      gravity = -0.03f; drag = 0.3f; shape = ParticleShape::Cone; coneAngle = 15.0f; radius = 0.2f;
      blend = ParticleBlend::Alpha;
      break;
    case ParticlePreset::Explosion:
      loop = false; duration = 0.3f; emissionRate = 0.0f; burstCount = 90; maxParticles = 160;
      lifetime = {0.5f, 1.3f}; speed = {3.0f, 9.0f}; startSize = {0.4f, 0.9f}; endSizeScale = 2.2f;
      startColor = {1.0f, 0.8f, 0.3f, 1.0f}; endColor = {0.35f, 0.1f, 0.02f, 0.0f};
      gravity = 0.15f; drag = 2.5f; shape = ParticleShape::Sphere; coneAngle = 180.0f; radius = 0.4f;
      blend = ParticleBlend::Additive;
      break;
  }
}

// Every field that ApplyPreset writes must be in this list, or OnCreate would lose its authored
// value to the preset.
#define HW_PARTICLE_TUNABLES(X)                                                                   \
  X(loop) X(duration) X(emissionRate) X(burstCount) X(maxParticles) X(lifetime) X(speed) X(startSize) \
  X(endSizeScale) X(startColor) X(endColor) X(gravity) X(drag) X(shape) X(coneAngle) X(radius) X(blend)

void ParticleSystem::OnCreate() {
  // An authored preset fills in the fields; the ones authored away from their defaults win.
  if (!presetApplied_ && preset != ParticlePreset::None) {
    // Only OnEnable adds to all_, so this temporary never shows up in All().
    const ParticleSystem defaults;
#define HW_SAVE(f) const auto saved_##f = f;
    HW_PARTICLE_TUNABLES(HW_SAVE)
#undef HW_SAVE
    ApplyPreset(preset);
// Smoke with an authored emissionRate of 20 keeps 20, as the default is 10. An authored 10 cannot
// be told from the default and becomes Smoke's 12.
#define HW_RESTORE(f) \
  if (saved_##f != defaults.f) f = saved_##f;
    HW_PARTICLE_TUNABLES(HW_RESTORE)
#undef HW_RESTORE
    presetApplied_ = true;
  }
  rng_.Reseed(seed);
}

void ParticleSystem::OnEnable() {
  all_.Add(this, slot_);
  if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
  all_.Remove(slot_);
  playing_ = emitting_ = false;
  particles_.clear();
}

void ParticleSystem::OnUpdate() { Simulate(Time::deltaTime); }

void ParticleSystem::Play() {
  // Calling it again during emission neither restarts the cycle nor repeats the burst. A one-shot
  // that has finished emitting can be played again while its old particles live on.
  if (emitting_) return;
  playing_ = emitting_ = true;
  elapsed_ = 0.0f;
  emitDebt_ = 0.0f;
  Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
  // Must come before Clear(), which drops playing_ only when emission is off.
  emitting_ = false;
  if (clear) Clear();
  if (particles_.empty()) playing_ = false;
}

void ParticleSystem::Clear() {
  particles_.clear();
  if (!emitting_) playing_ = false;
}

void ParticleSystem::Emit(int count) {
  // Reserving the full limit up front keeps EmitOne from reallocating in the middle of an effect;
  // a negative limit counts as 0 here and emits nothing below.
  if (particles_.capacity() < size_t(std::max(maxParticles, 0))) particles_.reserve(size_t(std::max(maxParticles, 0)));
  for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) EmitOne();
  if (!particles_.empty()) playing_ = true;
}

void ParticleSystem::EmitOne() {
  Particle p{};
  glm::vec3 dirLocal;
  if (shape == ParticleShape::Sphere) {
    // Uniform direction on the sphere.
    float z = rng_.NextFloat(-1.0f, 1.0f), a = rng_.NextFloat(0.0f, 2.0f * kPi);
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    dirLocal = {r * std::cos(a), r * std::sin(a), z};
  } else {
    float cosMax = std::cos(glm::radians(std::clamp(coneAngle, 0.0f, 180.0f)));
    // Equal steps of z cover equal areas of a sphere, so directions do not bunch up around the
    // axis. A coneAngle of 60 gives cosMax 0.5 and z from 0.5 to 1; 180 covers the whole sphere.
    float z = rng_.NextFloat(cosMax, 1.0f), a = rng_.NextFloat(0.0f, 2.0f * kPi);
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    dirLocal = {r * std::cos(a), r * std::sin(a), z};
  }
  glm::quat rot = transform->Rotation();
  glm::vec3 dir = rot * dirLocal;
  p.position = transform->Position() + dir * (radius * rng_.NextValue());
  p.velocity = dir * rng_.NextFloat(speed.x, speed.y);
  // The floor keeps age / life in Simulate from dividing by zero.
  p.life = std::max(rng_.NextFloat(lifetime.x, lifetime.y), 1e-3f);
  p.age = 0.0f;
  p.size0 = p.size = rng_.NextFloat(startSize.x, startSize.y);
  p.color = startColor;
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0.0f) return;
  if (emitting_) {
    elapsed_ += dt;
    emitDebt_ += emissionRate * dt;
    // Whole particles are emitted and the fraction carried over: at 40 per second and dt 0.0625
    // the debt is 2.5, so 2 now and 3 next step. Particles refused by maxParticles are not owed
    // later.
    int n = int(emitDebt_);
    emitDebt_ -= float(n);
    Emit(n);
    if (elapsed_ >= duration) {
      if (loop) {
        // Keeps the overshoot so cycles do not drift: 2.1 s into a 2 s cycle becomes 0.1. A step
        // longer than several cycles still gives one burst.
        elapsed_ = std::fmod(elapsed_, std::max(duration, 1e-3f));
        Emit(burstCount);
      } else {
        emitting_ = false;
      }
    }
  }
  const glm::vec3 g(0.0f, -9.81f * gravity, 0.0f);
  // Clamped at 0 so that strong drag or a long step stops a particle instead of reversing it: drag
  // 2.5 and dt 0.1 keep 0.75.
  const float keep = std::max(0.0f, 1.0f - drag * dt);
  size_t w = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.life) continue;
    p.velocity = (p.velocity + g * dt) * keep;
    p.position += p.velocity * dt;
    float t = p.age / p.life;
    p.size = p.size0 * (1.0f + (endSizeScale - 1.0f) * t);
    p.color = startColor + (endColor - startColor) * t;
    // Survivors slide down over the dead in order; w never passes i, so no unread particle is
    // overwritten.
    particles_[w++] = p;
  }
  particles_.resize(w);
  if (!emitting_ && particles_.empty()) playing_ = false;
}

}  // namespace hw
