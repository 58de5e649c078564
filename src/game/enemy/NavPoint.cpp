/*
 * Stores its own transform and reads the index from the object's name; "12" gives 12, while "12a"
 * leaves index as it was.
 */
#include "game/enemy/NavPoint.h"

#include <charconv>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"

HW_COMPONENT(NavPoint) { t.Field("index", &NavPoint::index); }

void NavPoint::OnCreate() {
  pointTransform = transform;
  const std::string& n = gameObject->name;
  int v = 0;
  auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
  if (ec == std::errc() && p == n.data() + n.size()) index = v;
}
