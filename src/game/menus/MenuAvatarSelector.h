#pragma once
// On the menu's neighbour model: shows the look stored as CurrentEnemyAvatar and lets the
// player step through the looks with the chooser's arrows. The game's neighbour wears the
// same look.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/tasks/Task.h"
#include "game/enemy/EnemyState.h"

namespace hw {
class Animator;
class GameObject;
}  // namespace hw

class MenuAvatarSelector : public hw::Component {
 public:
  hw::Animator* animator = nullptr;  // found on creation
  std::vector<EnemyAvatarsData> enemyAvatarsDatas;
  bool changeInProcess = false;

  // Authoring (as the neighbour's): the looks' names, objects and figure presets, made into
  // enemyAvatarsDatas when that is not given.
  std::vector<std::string> avatarNames;
  std::vector<hw::GameObject*> avatarObjects;
  std::vector<std::string> avatarPresets;

  void NextAvatarBtn();
  void PrevAvatarBtn();
  // The look the store names, shown (or none for an index outside the list).
  int ShownAvatar() const;

  void OnCreate() override;
  void OnStart() override;

 private:
  void RunChange();
  hw::Task ChangeCor();
};
