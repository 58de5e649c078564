// The bake cache: read back when the geometry is the same, ignored when it is not or when
// the file is damaged; the same mesh either way.
#include "NavFixture.h"

#include <filesystem>
#include <fstream>

#include "engine/storage/File.h"
#include <cstring>
#include <random>

#include "engine/navigation/NavInternal.h"
#include "engine/physics/Collider.h"
#include "engine/storage/Paths.h"
#include "engine/system/Log.h"

namespace hwtest {
namespace {

class CacheTest : public NavTest {
 protected:
  void SetUp() override {
    NavTest::SetUp();
    dir = std::filesystem::temp_directory_path() / ("hw_navcache_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    file = (dir / "navmesh-Test.bin").string();
    nav->useCache = true;
    hw::SetLogToStderr(false);  // the damaged files below are reported on purpose
    Floor();
    WallWithDoorway();
    geometry.AddBox({4, 0.5f, 4}, {2, 1, 2});
  }
  void TearDown() override {
    hw::SetLogToStderr(true);
    std::filesystem::remove_all(dir);
  }
  std::vector<glm::vec3> Probe() {
    hw::NavMeshPath path;
    hw::NavMesh::CalculatePath({-6, 0, -6}, {6, 0, 7}, path);
    return path.corners;
  }
  std::filesystem::path dir;
  std::string file;
};

TEST_F(CacheTest, SecondBakeReadsTheCacheAndGivesTheSameMesh) {
  hw::NavMeshBakeReport first = nav->Bake(geometry, file);
  ASSERT_TRUE(first.ok);
  EXPECT_FALSE(first.fromCache);
  EXPECT_EQ(first.cacheFile, file);
  ASSERT_TRUE(hw::File::Exists(file));
  std::vector<glm::vec3> baked = Probe();
  ASSERT_GE(baked.size(), 2u);
  hw::NavMeshBakeReport second = nav->Bake(geometry, file);
  ASSERT_TRUE(second.ok);
  EXPECT_TRUE(second.fromCache);
  EXPECT_EQ(second.polygons, first.polygons);
  EXPECT_EQ(second.tiles, first.tiles);
  EXPECT_EQ(Probe(), baked);
  // Obstacles still carve a mesh read from the cache.
  hw::GameObject* leaf = hw::GameObject::Create("Leaf");
  leaf->transform->SetPosition({0, 1, 0});
  leaf->AddComponent<hw::NavMeshObstacle>()->size = {1.4f, 2, 0.06f};
  Frames(1);
  hw::NavMeshPath path;
  ASSERT_TRUE(hw::NavMesh::CalculatePath({0, 0, -4}, {0, 0, 4}, path));
  EXPECT_EQ(path.status, hw::NavMeshPathStatus::PathPartial);
}

TEST_F(CacheTest, OtherGeometryOrADamagedFileIsBakedAfresh) {
  ASSERT_TRUE(nav->Bake(geometry, file).ok);
  std::string good = *hw::File::ReadAll(file);
  hw::NavMeshGeometry moved = geometry;
  moved.AddBox({-4, 0.5f, 4}, {1, 1, 1});
  hw::NavMeshBakeReport r = nav->Bake(moved, file);
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.fromCache);  // and it wrote the new one
  EXPECT_TRUE(nav->Bake(moved, file).fromCache);

  struct Damage {
    const char* what;
    std::string bytes;
  };
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x5a;
  const Damage cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 3)},
      {"one byte flipped", flipped},
      {"garbage", std::string(4096, '\x7f')},
      {"extra bytes", good + "xyz"},
  };
  ASSERT_TRUE(nav->Bake(geometry, file).ok);
  std::vector<glm::vec3> reference = Probe();
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    ASSERT_TRUE(hw::File::WriteAtomic(file, d.bytes));
    hw::NavMeshBakeReport again = nav->Bake(geometry, file);
    EXPECT_TRUE(again.ok);
    EXPECT_FALSE(again.fromCache);
    EXPECT_EQ(Probe(), reference);
    EXPECT_EQ(*hw::File::ReadAll(file), good);  // rewritten
  }
}

// Damage that keeps a valid checksum: the structure checks must catch what matters, and
// whatever gets through must be safe to query (the sanitizer build watches).
TEST_F(CacheTest, DamagedBodyWithAValidChecksumIsSafe) {
  ASSERT_TRUE(nav->Bake(geometry, file).ok);
  const std::string good = *hw::File::ReadAll(file);
  const size_t header = 40;
  std::mt19937 rng(5);
  std::uniform_int_distribution<size_t> at(header, good.size() - 1);
  int fromCache = 0;
  for (int round = 0; round < 150; ++round) {
    std::string bad = good;
    for (int k = 0; k < 3; ++k) bad[at(rng)] ^= char(1 + rng() % 255);
    uint64_t sum = hw::nav_detail::Fnv1a(bad.data() + header, bad.size() - header);
    std::memcpy(&bad[24], &sum, sizeof sum);
    ASSERT_TRUE(hw::File::WriteAtomic(file, bad));
    hw::NavMeshBakeReport r = nav->Bake(geometry, file);
    ASSERT_TRUE(r.ok);
    fromCache += r.fromCache;
    hw::NavMeshPath path;
    hw::NavMesh::CalculatePath({-6, 0, -6}, {6, 0, 7}, path);
    hw::NavMeshHit hit;
    hw::NavMesh::SamplePosition({1, 0, 1}, hit, 2.0f);
  }
  EXPECT_LT(fromCache, 150);  // most damage is noticed
}

TEST_F(CacheTest, BakeIsTheSameOnAnyNumberOfThreads) {
  nav->useCache = false;
  nav->settings.threads = 1;
  ASSERT_TRUE(nav->Bake(geometry).ok);
  std::vector<glm::vec3> one = Probe();
  int polys = nav->PolygonCount();
  nav->settings.threads = 6;
  ASSERT_TRUE(nav->Bake(geometry).ok);
  EXPECT_EQ(Probe(), one);
  EXPECT_EQ(nav->PolygonCount(), polys);
}

TEST_F(CacheTest, SceneBakeIsCachedUnderThePersistentFolderWithASafeName) {
  hw::Paths::SetPersistentDataPath(dir.string());
  std::string f = hw::NavigationWorld::CacheFileFor("../../etc/My Scene");
  EXPECT_EQ(f.rfind(dir.string(), 0), 0u);
  EXPECT_EQ(f.find(".."), std::string::npos);
  EXPECT_NE(f.find("navmesh-______etc_My_Scene.bin"), std::string::npos);
  hw::GameObject::Create("Floor")->AddComponent<hw::BoxCollider>()->size = {10, 1, 10};
  world.NotifySceneLoaded(*world.ActiveScene());
  EXPECT_TRUE(nav->HasMesh());
  EXPECT_TRUE(hw::File::Exists(hw::NavigationWorld::CacheFileFor("Test")));
  world.NotifySceneLoaded(*world.ActiveScene());
  EXPECT_TRUE(nav->LastBake().fromCache);
  hw::Paths::SetPersistentDataPath("");
}

}  // namespace
}  // namespace hwtest

namespace hwtest {
namespace {

// Tiles copied from a tile like them (open land, or the same spans after rasterising: a
// ground's edge, one post per tile) give the same mesh, byte for byte in the cache file, as
// every tile built on its own, and fewer tiles are built.
struct ReusePlot {
  const char* name;
  hw::NavMeshGeometry (*make)();
  int maxBuiltWithReuse;  // tiles built when reusing, at most
};

hw::NavMeshGeometry TownLikePlot() {
  // Houses, a rotated shed, a raised yard, the ground split in two quads at different heights.
  hw::NavMeshGeometry g;
  g.AddBox({0, -0.5f, 0}, {90, 1, 60});
  g.AddBox({70, -0.3f, 0}, {50, 1, 60});
  g.AddBox({10, 1.5f, 10}, {8, 3, 6});
  g.AddBox({-20, 1.5f, -5}, {5, 3, 12}, glm::angleAxis(0.4f, glm::vec3(0, 1, 0)));
  g.AddBox({30, 0.25f, -20}, {12, 0.5f, 12});
  return g;
}

hw::NavMeshGeometry PostInEveryTile() {
  // No tile is open land; inside the plot every tile holds a post at the same place in it,
  // and a wider one on the diagonal, so that not all of them are alike.
  const float tile = 32 * 0.15f;
  hw::NavMeshGeometry g;
  g.AddBox({4 * tile, -0.5f, 4 * tile}, {8 * tile, 1, 8 * tile});
  for (int z = 0; z < 8; ++z)
    for (int x = 0; x < 8; ++x) {
      const float side = x == z ? 1.3f : 0.4f;
      g.AddBox({float(x) * tile + 2.03f, 1.0f, float(z) * tile + 1.97f}, {side, 2, side});
    }
  return g;
}

void PrintTo(const ReusePlot& p, std::ostream* os) { *os << p.name; }

class TileReuse : public ::testing::TestWithParam<ReusePlot> {};

TEST_P(TileReuse, GivesTheMeshOfAFullBake) {
  const auto dir = std::filesystem::temp_directory_path() / ("hw_navreuse_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const hw::NavMeshGeometry g = GetParam().make();
  std::string bytes[2];
  hw::NavMeshBakeReport report[2];
  for (int reuse = 0; reuse < 2; ++reuse) {
    hw::World world;
    auto* nav = world.AddModule<hw::NavigationWorld>();
    nav->useCache = true;
    nav->settings.cellSize = 0.15f;
    nav->settings.tileSize = 32;
    nav->settings.threads = 1 + reuse * 3;  // which tile of a kind is built first must not matter
    nav->settings.reuseTiles = reuse == 1;
    const std::string file = (dir / ("navmesh-" + std::to_string(reuse) + ".bin")).string();
    report[reuse] = nav->Bake(g, file);
    ASSERT_TRUE(report[reuse].ok);
    bytes[reuse] = hw::File::ReadAll(file).value_or("");
  }
  std::filesystem::remove_all(dir);
  EXPECT_GT(report[0].polygons, 0);
  EXPECT_EQ(report[1].polygons, report[0].polygons);
  ASSERT_FALSE(bytes[0].empty());
  EXPECT_TRUE(bytes[1] == bytes[0]) << "the cache files differ";
  EXPECT_LE(report[1].tilesBuilt, GetParam().maxBuiltWithReuse) << "of " << report[0].tilesBuilt;
}

INSTANTIATE_TEST_SUITE_P(Plots, TileReuse,
                         ::testing::Values(ReusePlot{"TownLike", TownLikePlot, 60},
                                           ReusePlot{"PostInEveryTile", PostInEveryTile, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hwtest
