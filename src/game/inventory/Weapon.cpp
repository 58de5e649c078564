#include "game/inventory/Weapon.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"

struct WeaponFields {
  static void Describe(hw::TypeBuilder<Weapon>& t) {
    t.Field("bulletSpawner", &Weapon::bulletSpawner)
        .Field("shootingForce", &Weapon::shootingForce)
        .Field("bulletLimit", &Weapon::bulletLimit)
        .Field("bulletType", &Weapon::bulletType)
        .Expose("loaded", &Weapon::loaded)
        .ExposeGetter("bulletCount", [](const Weapon& w) { return int(w.bullets.size()); });
  }
};

HW_COMPONENT(Weapon) { WeaponFields::Describe(t); }

glm::vec3 Weapon::GetBulletSpawnerPosition() const {
  if (bulletSpawner) return bulletSpawner->Position();
  return transform->Position();
}

void Weapon::OnStart() {
  weaponTransform = transform;
  if (!bulletSpawner) bulletSpawner = transform->FindDeep("BulletSpawner");
  loaded = !bullets.empty();
}
