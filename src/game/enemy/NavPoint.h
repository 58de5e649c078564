#pragma once
// A patrol point of the neighbour: an empty scene object, usually named by its number.
#include "engine/scene/Component.h"

namespace hw {
class Transform;
}

class NavPoint : public hw::Component {
 public:
  hw::Transform* pointTransform = nullptr;
  int index = 0;  // the number in the object's name, when it is one; informative only

  void OnCreate() override;
};
