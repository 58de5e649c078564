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
#include "engine/scene/GameObject.h"
#include "game/devices/GeneratorController.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/M_Inventory.h"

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

namespace {

// The generator writes its tank to the store on every frame it runs or is refuelled: the
// frame stays free of allocations all the same, pour and ring included.
TEST(TownFrameCost, TheRunningAndRefuelledGeneratorAllocatesNothing) {
  if (!hw::test::kCountingNew) GTEST_SKIP() << "allocations are not counted under the sanitizer";
  hw::test::UserDir dir("hw-town-generator-cost");
  // A continued game: no arrival ride through the town's distance switches.
  hw::Settings::SetString("NewGame", "False");
  hw::Random::Seed(42);
  hw::Time::Reset();
  hw::Audio::Init(hw::AudioMode::Silent);
  int allocating = 0;
  {
    hw::World world;
    world.AddModule<hw::AnimationSystem>();
    world.AddModule<hw::PhysicsWorld>();
    world.AddModule<hw::NavigationWorld>()->settings = TownPlaces::NavSettings();
    world.AddModule<hw::UISystem>();
    ASSERT_TRUE(hw::SceneManager::LoadSceneNow(TownPlaces::kSceneName));
    for (int i = 0; i < 600; ++i) world.Step(1.0 / 60.0);
    hw::GameObject* g = hw::GameObject::Find("PRP_Generator_only");
    ASSERT_NE(g, nullptr);
    auto* gen = g->GetComponent<GeneratorController>();
    ASSERT_NE(gen, nullptr);
    InventoryItem canister;
    canister.name = "FuelCanister";
    M_Inventory::currentInvItem = &canister;
    gen->fuel = 1.0f;
    gen->UsedProcessFromInteract();
    gen->UsedProcess();
    world.Step(1.0 / 60.0);
    ASSERT_TRUE(gen->worked);
    ASSERT_TRUE(gen->Refuelling());
    for (int i = 0; i < 300; ++i) {
      const long before = hw::test::Allocations();
      world.Step(1.0 / 60.0);
      if (hw::test::Allocations() != before) ++allocating;
    }
    EXPECT_TRUE(gen->worked);
    M_Inventory::currentInvItem = nullptr;
  }
  hw::Audio::Shutdown();
  EXPECT_LE(allocating, 5) << "frames out of 300 that allocated";
}

}  // namespace
