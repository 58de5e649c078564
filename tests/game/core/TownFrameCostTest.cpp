// The town at play makes no allocation on a plain frame: only events (a door swinging open and
// carving the mesh, a task starting) may. A per-frame allocation anywhere on the game's path
// (the UI's sort of its canvases was one) shows up as every frame allocating.
#include <gtest/gtest.h>

#include "support/CountingNew.h"
#include "support/UserDir.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/audio/Audio.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/storage/Settings.h"
#include "engine/system/Random.h"
#include "engine/tasks/Time.h"
#include "engine/ui/UISystem.h"
#include "game/core/TownPlaces.h"

namespace {

TEST(TownFrameCost, PlainFramesAllocateNothing) {
  if (!hw::test::kCountingNew) GTEST_SKIP() << "allocations are not counted under the sanitizer";
  hw::test::UserDir dir("hw-town-cost");
  hw::Random::Seed(42);
  hw::Time::Reset();
  hw::Audio::Init(hw::AudioMode::Silent);
  // A continued game: the player stands at the start. A new game rides in through the town in
  // the arrival car, and every group it passes switches its renderers (a task each).
  hw::Settings::SetString("NewGame", "False");
  int allocating = 0;
  {
    hw::World world;
    world.AddModule<hw::AnimationSystem>();  // the animators, after the late updates
    world.AddModule<hw::PhysicsWorld>();
    world.AddModule<hw::NavigationWorld>()->settings = TownPlaces::NavSettings();
    world.AddModule<hw::UISystem>();
    ASSERT_TRUE(hw::SceneManager::LoadSceneNow(TownPlaces::kSceneName));
    // Ten seconds in: the neighbour has waited and set off on his first walk.
    for (int i = 0; i < 600; ++i) world.Step(1.0 / 60.0);
    for (int i = 0; i < 300; ++i) {
      const long before = hw::test::Allocations();
      world.Step(1.0 / 60.0);
      if (hw::test::Allocations() != before) ++allocating;
    }
  }
  hw::Audio::Shutdown();
  EXPECT_LE(allocating, 5) << "frames out of 300 that allocated";
}

}  // namespace
