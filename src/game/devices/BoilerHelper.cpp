/*
 * Steams while the player is near and bursts on demand. OnCreate resolves the two effects and
 * leaves both objects inactive, so they show only once the distance check in OnLateUpdate or a
 * call to Explosion activates them. The two paths share the destroyed flag: after Explosion sets
 * it, the distance check no longer calls Play on the smoke or sounds the steam clip.
 */
#include "game/devices/BoilerHelper.h"

#include <glm/glm.hpp>

#include "engine/physics/Collider.h"
#include "engine/render/MeshExplosion.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/tasks/Time.h"
#include "game/atmosphere/AudioController.h"
#include "game/player/M_FPSController.h"

// BoilerHelper names this struct a friend, which lets the private destroyed flag be registered
// here.
struct BoilerFields {
  static void Describe(hw::TypeBuilder<BoilerHelper>& t) {
    using B = BoilerHelper;
    t.Field("smoke", &B::smoke)
        .Field("explosion", &B::explosion)
        .Field("distToActivate", &B::distToActivate)
        .Field("steamClip", &B::steamClip)
        .Field("explosionClip", &B::explosionClip)
        .Field("meshExplosion", &B::meshExplosion)
        .Field("frameCount", &B::frameCount)
        .Field("collider_1", &B::collider_1)
        .Field("collider_2", &B::collider_2)
        .Expose("destroyed", &B::destroyed)
        .Method("Explosion", &B::Explosion);
  }
};

HW_COMPONENT(BoilerHelper) { BoilerFields::Describe(t); }

namespace {
hw::ParticleSystem* EffectBelow(hw::Transform* root, std::string_view name) {
  hw::Transform* t = root->FindDeep(name);
  return t ? t->gameObject->GetComponent<hw::ParticleSystem>() : nullptr;
}
}  // namespace

void BoilerHelper::OnCreate() {
  boilerTransform = transform;
  // An authored reference wins; the search by name is only the fallback.
  if (!smoke) smoke = EffectBelow(transform, "SmokeBurstWhite");
  if (!explosion) explosion = EffectBelow(transform, "ExplosionRoundFire");
  if (smoke) smoke->gameObject->SetActive(false);
  if (explosion) explosion->gameObject->SetActive(false);
  if (!meshExplosion) meshExplosion = GetComponent<hw::MeshExplosion>();
}

void BoilerHelper::OnLateUpdate() {
  // Testing for zero first keeps the modulo from dividing by it, so a count of 0 or less turns the
  // check off. With 60 it runs on frames 60, 120, 180.
  if (frameCount <= 0 || hw::Time::frameCount % uint64_t(frameCount) != 0) return;
  M_FPSController* player = M_FPSController::Instance;
  if (!player || !smoke) return;
  glm::vec3 d = player->transform->Position() - boilerTransform->Position();
  // Squared lengths save the root. With a limit of 10, a player 6 and 8 away on two axes gives
  // 100, which is not below 100 and counts as far.
  if (glm::dot(d, d) < distToActivate * distToActivate) {
    smoke->gameObject->SetActive(true);
    if (!smoke->IsPlaying() && !destroyed) {
      smoke->Play();
      if (AudioController::Instance)
        AudioController::Instance->Play3DSoundOneShoot(steamClip, boilerTransform->Position());
    }
  } else if (smoke->gameObject->ActiveSelf()) {
    smoke->gameObject->SetActive(false);
  }
}

void BoilerHelper::Explosion() {
  if (explosion) {
    explosion->gameObject->SetActive(true);
    if (!explosion->IsPlaying()) explosion->Play();
  }
  if (meshExplosion) meshExplosion->Explode();
  if (auto* look = GetComponent<hw::MeshRenderer>()) look->SetEnabled(false);
  for (hw::Collider* c : {collider_1, collider_2})
    if (c) c->SetEnabled(false);
  if (AudioController::Instance)
    AudioController::Instance->Play3DSoundOneShoot(explosionClip, boilerTransform->Position());
  destroyed = true;
}

float BoilerHelper::FadeTime() const { return meshExplosion ? meshExplosion->FadeTime() : 0.0f; }
