/*
 * Builds the list of wearable looks from parallel lists and puts one on an animator. The object
 * list sets the length: shorter name or preset lists leave empty strings, and surplus entries are
 * ignored.
 */
#include "game/enemy/EnemyState.h"

#include "engine/animation/Animator.h"
#include "engine/animation/Figures.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

std::vector<EnemyAvatarsData> MakeEnemyAvatars(const std::vector<hw::GameObject*>& objects,
                                               const std::vector<std::string>& names,
                                               const std::vector<std::string>& presets) {
  std::vector<EnemyAvatarsData> looks;
  looks.reserve(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    EnemyAvatarsData d;
    d.name = i < names.size() ? names[i] : std::string();
    d.avatarGO = objects[i];
    d.animatorController = i < presets.size() ? presets[i] : std::string();
    looks.push_back(std::move(d));
  }
  return looks;
}

// The model path is searched below avatarGO, and avatarGO itself serves when the path is empty or
// finds nothing. MakeEnemyAvatars leaves that path empty, so its looks use avatarGO directly.
void WearEnemyAvatar(hw::Animator* animator, const EnemyAvatarsData& look) {
  if (!animator || !look.avatarGO) return;
  hw::Transform* root = look.animatorAvatar.empty() ? look.avatarGO->transform : look.avatarGO->transform->Find(look.animatorAvatar);
  animator->SetAvatar(root ? root : look.avatarGO->transform);
  if (!look.animatorController.empty()) animator->SetLook(hw::HumanoidLook::Preset(look.animatorController));
}
