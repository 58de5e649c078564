#pragma once
// What the neighbour is doing, and the looks he can wear. The numbers are tested as ranges
// (5..7 are the incapacitated states), so they must not change.
#include <cstdint>
#include <string>
#include <vector>

namespace hw {
class Animator;
class GameObject;
}

enum class EnemyState : int32_t {
  None = 0,
  Wait = 1,
  WalkToPoint = 2,
  RunToPoint = 3,
  Pursuit = 4,
  Dizzy = 5,
  Paralized = 6,
  Tranquilized = 7,
  Sleep = 8,
  WatchTV = 9,
  CatchUP = 10,
  Sit = 11,
  Eat = 12,
  WalkToEat = 13,
};

inline bool IsIncapacitated(EnemyState s) { return s >= EnemyState::Dizzy && s <= EnemyState::Tranquilized; }

enum class AI_Direction : int32_t { Forward = 0, Back = 1, Left = 2, Right = 3, None = 4 };

// One selectable look: the model under the neighbour that wears it, and the figure preset
// the animator drives it with (our avatar and controller in one).
struct EnemyAvatarsData {
  std::string name;
  hw::GameObject* avatarGO = nullptr;
  std::string animatorAvatar;      // path of the model below the animator's object; empty: avatarGO itself
  std::string animatorController;  // figure look preset, e.g. "NeighbourFarmer"; empty: keep the model's own
};

// The looks as authored: one a model, with its name and figure preset where given.
std::vector<EnemyAvatarsData> MakeEnemyAvatars(const std::vector<hw::GameObject*>& objects,
                                               const std::vector<std::string>& names,
                                               const std::vector<std::string>& presets);

// The animator drives the look's model, dressed in its preset when it names one.
void WearEnemyAvatar(hw::Animator* animator, const EnemyAvatarsData& look);
