#pragma once
// The neighbour's patrol points: the set in force, chosen from where the player is (in the
// basement or not) and from the quests "RiseUp" and "SaveChildrens". The marker object
// "Player_Target" is moved to every place the neighbour is sent to.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Static.h"

namespace hw {
class Transform;
}

class NeighborPoints : public hw::Component {
 public:
  using PointList = std::shared_ptr<std::vector<hw::Transform*>>;

  static inline hw::Static<NeighborPoints*> Instance{nullptr};

  // Lists are shared objects on purpose: the start-up set and the set in force are the same
  // list until the first reselection replaces it, and an in-place append shows in both.
  PointList navPoints = std::make_shared<std::vector<hw::Transform*>>();
  PointList basementPoints = std::make_shared<std::vector<hw::Transform*>>();
  PointList finalPoints = std::make_shared<std::vector<hw::Transform*>>();
  hw::Transform* currentPoint = nullptr;
  hw::Transform* target = nullptr;
  hw::Transform* respawnPoint = nullptr;
  PointList startDefaultPoints;

  // Authored: the final points (used while "RiseUp" runs in the basement).
  std::vector<hw::Transform*> finalPointsAuthored;
  // Authored, optional: where the points are when they are not below this object. Below it,
  // an object without children counts as a point even without a NavPoint (the town's plain
  // point objects), and its child "BasementPoints" holds the basement set.
  hw::Transform* pointsRoot = nullptr;

  // Whether the player is in the basement, as the basement triggers report it.
  bool inBasement = false;

  glm::vec3 NextPoint();
  void SetTargetPosition(const glm::vec3& position);
  void SetNextPoint(const glm::vec3& position) { SetTargetPosition(position); }
  void SetTarget(hw::Transform* t) { target = t; }
  // Re-selects the set in force.
  void ChangeNavPoints();
  // The basement triggers' events.
  void EnterToBasement();
  void ExitFromBasement();

  // Sorted by name length, then by name: numeric order for points named by number.
  static std::vector<hw::Transform*> Sorted(const std::vector<hw::Transform*>& points);

  void OnCreate() override;
  // While enabled it follows the basement trigger's events.
  void Init();

 private:
  static bool QuestActive(const char* name);
};
