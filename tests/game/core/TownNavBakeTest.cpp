// The town's navigation mesh baked with tiles copied from tiles like them (the default) is
// the mesh of every tile built on its own, byte for byte in the cache file; and most of the
// town is copied.
#include <gtest/gtest.h>

#include <string>

#include "support/UserDir.h"
#include "engine/audio/Audio.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/storage/File.h"
#include "game/core/TownPlaces.h"

namespace {

TEST(TownNavBake, CopiedTilesGiveTheMeshOfAFullBake) {
  hw::test::UserDir dir("hw-town-navbake");
  hw::Audio::Init(hw::AudioMode::Silent);
  {
    hw::World world;
    world.AddModule<hw::PhysicsWorld>();
    auto* nav = world.AddModule<hw::NavigationWorld>();
    nav->settings = TownPlaces::NavSettings();
    nav->bakeOnSceneLoad = false;
    ASSERT_TRUE(hw::SceneManager::LoadSceneNow(TownPlaces::kSceneName));
    hw::NavMeshGeometry g;
    hw::NavigationWorld::CollectGeometry(*world.ActiveScene(), g);
    nav->useCache = true;
    std::string bytes[2];
    hw::NavMeshBakeReport r[2];
    for (int reuse = 0; reuse < 2; ++reuse) {
      nav->settings.reuseTiles = reuse == 1;
      const std::string file = dir / ("navmesh-" + std::to_string(reuse) + ".bin");
      r[reuse] = nav->Bake(g, file);
      ASSERT_TRUE(r[reuse].ok);
      ASSERT_FALSE(r[reuse].fromCache);
      bytes[reuse] = hw::File::ReadAll(file).value_or("");
    }
    EXPECT_GT(r[0].polygons, 1000);
    EXPECT_EQ(r[1].polygons, r[0].polygons);
    ASSERT_FALSE(bytes[0].empty());
    EXPECT_TRUE(bytes[1] == bytes[0]) << "the cache files differ";
    EXPECT_LT(r[1].tilesBuilt * 4, r[0].tilesBuilt) << r[1].tilesBuilt << " of " << r[0].tilesBuilt << " built";
  }
  hw::Audio::Shutdown();
}

}  // namespace
