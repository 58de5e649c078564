#pragma once
// A world with the navigation module; meshes baked from boxes built in code.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"

namespace hwtest {

class NavTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.CreateScene("Test");
    nav = world.AddModule<hw::NavigationWorld>();
    nav->useCache = false;
    nav->settings.agentRadius = 0.3f;
    nav->settings.threads = 2;
  }
  void Floor(float half = 10.0f) { geometry.AddBox({0, -0.5f, 0}, {half * 2, 1, half * 2}); }
  hw::NavMeshBakeReport Bake() {
    hw::NavMeshBakeReport r = nav->Bake(geometry);
    EXPECT_TRUE(r.ok);
    return r;
  }
  // A wall across the floor at z = 0 with a doorway from x = -0.7 to 0.7.
  void WallWithDoorway() {
    geometry.AddBox({-5.35f, 1.25f, 0}, {9.3f, 2.5f, 0.2f});
    geometry.AddBox({5.35f, 1.25f, 0}, {9.3f, 2.5f, 0.2f});
  }
  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) world.Step(dt);
  }
  static float Yaw(const hw::Transform* t) {
    glm::vec3 f = t->Forward();
    return glm::degrees(std::atan2(f.x, f.z));
  }

  hw::World world;
  hw::NavigationWorld* nav = nullptr;
  hw::NavMeshGeometry geometry;
};

}  // namespace hwtest
