#pragma once
// The arrival car's way: every point below this object, in patrol-point order (by name length,
// then by name), from where the car starts to where it is switched off.
#include <vector>

#include "engine/scene/Component.h"

namespace hw {
class Transform;
}

class AICarPoints : public hw::Component {
 public:
  std::vector<hw::Transform*> carPoints;
  hw::Transform* stopPoint = nullptr;     // where the player gets out; default: "AICarTarget_3"
  hw::Transform* destroyPoint = nullptr;  // where the car goes off; default: "AICarTarget_5"

  hw::Transform* CurrentWayPoint() const { return currentWayPoint; }
  // On to the next point; it stays on the last one once there (the car never turns back).
  hw::Transform* nextWayPoint();

  void OnCreate() override;

 private:
  hw::Transform* currentWayPoint = nullptr;
  size_t index_ = 0;
};
