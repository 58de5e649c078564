// The level builder on small descriptions: what it makes of rooms, openings, stairs, basements
// and passthrough blocks, loaded as scenes and probed with rays; and what it refuses.
#ifdef HW_LEVELBUILD_LINKED
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <gtest/gtest.h>

#include "LevelBuild.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "support/UserDir.h"
#include "game/devices/DoorController.h"

namespace {

std::string Build(const std::string& level, std::string* error = nullptr) {
  std::string out, err;
  bool ok = levelbuild::BuildLevel(level, "test.level", out, err);
  if (error) *error = err;
  return ok ? out : std::string();
}

class LevelBuild : public ::testing::Test {
 protected:
  void SetUp() override { world.AddModule<hw::PhysicsWorld>(); }
  hw::Scene* Load(const std::string& level) {
    std::string text = Build(level), err;
    EXPECT_FALSE(text.empty());
    hw::Scene* s = hw::SceneManager::LoadFromText(text, "Test", "test.scene", &err);
    EXPECT_NE(s, nullptr) << err;
    world.Step(1.0 / 60.0);
    hw::Physics::SyncTransforms();
    return s;
  }
  static hw::RaycastHit Ray(glm::vec3 from, glm::vec3 dir, float len = 20) {
    hw::RaycastHit h;
    hw::Physics::Raycast(from, dir, h, len);
    return h;
  }
  // A store of its own: a door loads its lock from the store unless the game is new, and
  // another test's "NewGame" must not decide what this one reads.
  hw::test::UserDir user{"hw-levelbuild"};
  hw::World world;
};

const char* kTwoRooms = R"(
building "House" {
  at 0 0 0
  room "West" {
    rect 0 0 4 4
    door east 2 "Between"
    window south 2
  }
  room "East" { rect 4 0 4 4 }
}
)";

TEST_F(LevelBuild, RoomsSideBySideShareOneWallCutOnceAroundTheirDoor) {
  ASSERT_NE(Load(kTwoRooms), nullptr);
  // Through the doorway the ray meets the door's leaf, on the shared wall's line.
  hw::RaycastHit door = Ray({2, 1.2f, 2}, {1, 0, 0});
  ASSERT_NE(door.gameObject, nullptr);
  EXPECT_EQ(door.gameObject->tag, "Door");
  EXPECT_NEAR(door.point.x, 4.0f, 0.05f);
  // Beside the doorway it meets the wall's face; there is one wall there, not two.
  hw::RaycastHit wall = Ray({2, 1.2f, 0.8f}, {1, 0, 0});
  ASSERT_NE(wall.gameObject, nullptr);
  EXPECT_NEAR(wall.point.x, 3.9f, 0.01f);
  hw::RaycastHit back = Ray({6, 1.2f, 0.8f}, {-1, 0, 0});
  EXPECT_EQ(back.gameObject, wall.gameObject);
  // Above the doorway, the lintel; below the window, the sill's wall; through it, glass.
  EXPECT_NEAR(Ray({2, 2.6f, 2}, {1, 0, 0}).point.x, 3.9f, 0.01f);
  EXPECT_NE(Ray({2, 1.5f, 2}, {0, 0, -1}).gameObject, nullptr);
  EXPECT_NEAR(Ray({2, 0.5f, 2}, {0, 0, -1}).point.z, 0.1f, 0.01f);
  // Floors stop at the walls' faces and stand 0.2 m above the ground.
  EXPECT_NEAR(Ray({2, 1, 2}, {0, -1, 0}).point.y, 0.2f, 1e-3f);
}

TEST_F(LevelBuild, ADoorIsHingedOnItsWallAndOpensIntoTheRoomThatDeclaresIt) {
  ASSERT_NE(Load(kTwoRooms), nullptr);
  hw::GameObject* d = hw::GameObject::FindByPath("Town/House/Between");
  ASSERT_NE(d, nullptr);
  // Declared on West's east side: its +Z points east, out of West.
  glm::vec3 f = d->transform->Forward();
  EXPECT_NEAR(f.x, 1.0f, 1e-4f);
  // The hinge is at one jamb, at floor level; the leaf runs 1 m along the wall from it.
  glm::vec3 p = d->transform->Position();
  EXPECT_NEAR(p.x, 4.0f, 1e-4f);
  EXPECT_NEAR(p.y, 0.2f, 1e-4f);
  EXPECT_NEAR(std::fabs(p.z - 2.0f), 0.5f, 1e-4f);
  hw::Transform* leaf = d->transform->Find("Leaf");
  ASSERT_NE(leaf, nullptr);
  hw::Bounds b = leaf->gameObject->GetComponent<hw::BoxCollider>()->GetBounds();
  EXPECT_NEAR(b.min.z, 1.5f, 0.02f);
  EXPECT_NEAR(b.max.z, 2.5f, 0.02f);
  // Turning the leaf by +90 swings it into West (towards -X).
  leaf->SetLocalEulerAngles({0, 90, 0});
  hw::Physics::SyncTransforms();
  b = leaf->gameObject->GetComponent<hw::BoxCollider>()->GetBounds();
  EXPECT_LT(b.min.x, 3.2f);
  EXPECT_LT(b.max.x, 4.1f);
}

TEST_F(LevelBuild, StairsClimbInStepsOfTwentyCentimetresThroughAHoleInTheFloorAbove) {
  ASSERT_NE(Load(R"(
building "B" {
  room "Down" { rect 0 0 6 4 }
  room "Up" { storey 1  rect 0 0 6 4 }
  stairs "S" { storey 0  rect 1 1 3.6 1.2  up east }
}
)"),
            nullptr);
  float last = 0.2f;
  int steps = 0;
  for (float x = 1.05f; x < 4.6f; x += 0.05f) {
    float y = Ray({x, 5, 1.6f}, {0, -1, 0}).point.y;
    EXPECT_LE(y - last, 0.2f + 1e-3f) << x;
    EXPECT_GE(y, last - 1e-3f) << x;
    if (y > last + 0.05f) ++steps;
    last = y;
  }
  EXPECT_EQ(steps, 15);            // 3 m in steps of 0.2 m, the last one level with the floor above
  EXPECT_NEAR(last, 3.2f, 1e-3f);  // and past them, the upper floor
  // Beside the stairs the upper floor is whole, with a rail along the hole.
  EXPECT_NEAR(Ray({2, 5, 3}, {0, -1, 0}).point.y, 3.2f, 1e-3f);
  EXPECT_GT(Ray({2, 3.5f, 3}, {0, 0, -1}, 2).distance, 0.0f);
}

TEST_F(LevelBuild, ABasementCutsTheGroundAndIsCappedWhereNoRoomIsAbove) {
  ASSERT_NE(Load(R"(
ground "G" { rect -20 -20 40 40 }
building "B" {
  at 0 0 0
  room "Ground" { rect 0 0 4 4 }
  room "Cellar" { storey -1  rect 0 -3 4 7 }
}
)"),
            nullptr);
  // Under the house: the ground floor's slab, then the cellar's floor 3 m down.
  EXPECT_NEAR(Ray({2, 1, 2}, {0, -1, 0}).point.y, 0.2f, 1e-3f);
  EXPECT_NEAR(Ray({2, -0.5f, 2}, {0, -1, 0}).point.y, -2.8f, 1e-3f);
  // Outside the house over the cellar: a cap flush with the ground, the cellar under it.
  EXPECT_NEAR(Ray({2, 1, -1.5f}, {0, -1, 0}).point.y, 0.0f, 1e-3f);
  EXPECT_NEAR(Ray({2, -0.5f, -1.5f}, {0, -1, 0}).point.y, -2.8f, 1e-3f);
  // Elsewhere, the ground.
  EXPECT_NEAR(Ray({10, 1, 10}, {0, -1, 0}).point.y, 0.0f, 1e-3f);
}

TEST_F(LevelBuild, PassthroughBlocksReachTheSceneAndALooksOnlyIncludeKeepsOnlyTheRenderers) {
  const char* level = R"(
building "B" {
  room "R" {
    rect 0 0 4 4
    door south 2 "D" keyhole {
      component BoxCollider { size 1 1 1 }   // stands in for the door's script
    }
    point "Spot" { at 1 0 1 }
    zone "Z" { at 2 0 2  size 1 1 1 }
    lamp
  }
}
)";
  const std::string full = Build(level);
  EXPECT_NE(full.find("component BoxCollider { size 1 1 1 }"), std::string::npos);
  EXPECT_NE(full.find("\"CameraPlace\""), std::string::npos);
  EXPECT_NE(full.find("\"Spot\""), std::string::npos);
  // The menu's way of showing the town: the generated file through a filtered include.
  // Includes read real files inside a data folder: a folder of the test's own.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("hw-levelbuild-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string root = std::filesystem::canonical(dir).string();
  std::ofstream(root + "/town.scene") << full;
  hw::SceneIncludes inc;
  inc.root = root;
  hw::SceneParseError perr;
  auto looks = hw::ParseSceneText("include \"town.scene\" {\n  component MeshRenderer { static true }\n}\n",
                                  root + "/menu.scene", perr, &inc);
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(looks) << perr.ToString();
  size_t fullRenderers = 0;
  for (size_t p = full.find("component MeshRenderer"); p != std::string::npos; p = full.find("component MeshRenderer", p + 1))
    ++fullRenderers;
  size_t renderers = 0, statics = 0, objects = 0;
  std::function<void(const hw::SceneObjectDesc&)> walk = [&](const hw::SceneObjectDesc& o) {
    ++objects;
    for (const char* gone : {"Spot", "Z", "CameraPlace", "Light"}) EXPECT_NE(o.name, gone);
    for (const auto& c : o.components) {
      EXPECT_EQ(c.type, "MeshRenderer") << o.name;
      ++renderers;
      for (const auto& f : c.fields) statics += f.name == "static" && f.value.atoms[0].text == "true";
    }
    for (const auto& k : o.children) walk(k);
  };
  for (const auto& r : looks->roots) walk(r);
  // Every renderer is there, and merged into static batches.
  EXPECT_GT(renderers, 10u);
  EXPECT_EQ(renderers, fullRenderers);
  EXPECT_EQ(statics, renderers);
  // The same description always gives the same file.
  EXPECT_EQ(Build(level), full);
}

TEST_F(LevelBuild, ADoorsOwnScriptBlockJoinsTheBuildersOneFieldByField) {
  const char* level = R"(
building "B" {
  room "R" {
    rect 0 0 4 4
    door south 2 "Locked" keyhole hinge right {
      component DoorController { locked true  openSpeed 60  usageTime 2 }
    }
    door east 2 "Plain"
  }
}
)";
  const std::string text = Build(level);
  // One script a door, its fields one a line, the author's speed instead of the builder's.
  size_t scripts = 0;
  for (size_t p = text.find("component DoorController"); p != std::string::npos;
       p = text.find("component DoorController", p + 1))
    ++scripts;
  EXPECT_EQ(scripts, 2u);
  EXPECT_NE(text.find("\n        usageTime 2\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("openSpeed 60  "), std::string::npos);
  EXPECT_EQ(text.find("openSpeed 120", text.find("\"Locked\"")), text.find("openSpeed 120", text.find("\"Plain\"")));

  ASSERT_NE(Load(level), nullptr);
  auto* locked = hw::GameObject::FindByPath("Town/B/Locked")->GetComponent<DoorController>();
  auto* plain = hw::GameObject::FindByPath("Town/B/Plain")->GetComponent<DoorController>();
  ASSERT_NE(locked, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(locked->locked);
  EXPECT_FLOAT_EQ(locked->openSpeed, 60.0f);
  EXPECT_FLOAT_EQ(locked->usageTime, 2.0f);
  EXPECT_FALSE(locked->clockWiseOpen) << "the builder's hinge default is kept";
  EXPECT_TRUE(locked->closedSound) << "and its sounds";
  EXPECT_NE(locked->keyHoleCameraPlace, nullptr);
  EXPECT_FLOAT_EQ(plain->openSpeed, 120.0f);
  EXPECT_TRUE(plain->clockWiseOpen);
  EXPECT_FALSE(plain->locked);
  // Each door's lock key is a GUID of its own, the same on every build.
  EXPECT_EQ(locked->ID.size(), 36u);
  EXPECT_EQ(locked->ID[14], '4');
  EXPECT_NE(locked->ID, plain->ID);
  EXPECT_EQ(Build(level), text);
}

TEST_F(LevelBuild, SeveralFieldsOnALineOfAnyPassthroughBlockBindOneByOne) {
  // A hand-made door (no wall, no builder's leaf) and a plain collider, both written compactly.
  const char* level = R"(
box "Hatch" {
  at 0 0 0  size 1 0.1 1  solid false
  component BoxCollider { size 1 0.2 1  center 0 0.5 0 }
  component DoorController { ID "hatch  one"  locked true  openSpeed 60  // lid  of the well
  }
  object "Leaf" { tag "Door" }
}
)";
  hw::Scene* s = Load(level);
  ASSERT_NE(s, nullptr);
  hw::GameObject* hatch = hw::GameObject::FindByPath("Town/Hatch");
  ASSERT_NE(hatch, nullptr);
  auto* door = hatch->GetComponent<DoorController>();
  ASSERT_NE(door, nullptr);
  EXPECT_TRUE(door->locked);
  EXPECT_FLOAT_EQ(door->openSpeed, 60.0f);
  EXPECT_EQ(door->ID, "hatch  one") << "two spaces inside a string are the string's";
  EXPECT_EQ(door->uID.size(), 36u) << "a hand-made door gets its stable GUID too";
  auto* box = hatch->GetComponent<hw::BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_NEAR(box->center.y, 0.5f, 1e-5f);
  EXPECT_NEAR(box->size.y, 0.2f, 1e-5f);
}

// A template's use and a repeat build what the elements written out one by one build.
TEST(LevelBuildExpand, TemplatesAndRepeatsBuildWhatTheCopiesWrittenOutBuild) {
  std::string err;
  const std::string expanded = Build(R"(
template "Lamp" {
  cylinder "Pole" { size 0.15 5 0.15 }
  light "Light" { at 0 4.8 -0.9  range 13 }
}
group "Lamps" {
  use "Lamp" "Lamp1" { at -40 0 4.6 }
  use "Lamp" "Lamp2" {
    at 24 0 -4.5  yaw 180
    box "Sign" { at 0 2 0  size 0.5 0.5 0.05 }
  }
}
repeat 3 step 12 0 0 {
  patch "Dash##" { rect -94 -0.08 3 0.16  y 0.03 }
  box "Post#" {
    at 0 0 5
    size 0.1 1 0.1
  }
}
)", &err);
  EXPECT_TRUE(err.empty()) << err;
  const std::string written = Build(R"(
group "Lamps" {
  group "Lamp1" {
    at -40 0 4.6
    cylinder "Pole" { size 0.15 5 0.15 }
    light "Light" { at 0 4.8 -0.9  range 13 }
  }
  group "Lamp2" {
    at 24 0 -4.5  yaw 180
    cylinder "Pole" { size 0.15 5 0.15 }
    light "Light" { at 0 4.8 -0.9  range 13 }
    box "Sign" { at 0 2 0  size 0.5 0.5 0.05 }
  }
}
patch "Dash01" { rect -94 -0.08 3 0.16  y 0.03 }
box "Post1" { at 0 0 5  size 0.1 1 0.1 }
patch "Dash02" { rect -82 -0.08 3 0.16  y 0.03 }
box "Post2" { at 12 0 5  size 0.1 1 0.1 }
patch "Dash03" { rect -70 -0.08 3 0.16  y 0.03 }
box "Post3" { at 24 0 5  size 0.1 1 0.1 }
)");
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(expanded, written);
}

TEST(LevelBuildErrors, MistakesAreRefusedWithTheirLine) {
  struct Case {
    const char* level;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"building \"B\" {\n  room \"R\" {\n    rect 0 0 4 4\n    door east 0.3\n  }\n}\n", 4, "does not fit"},
      {"building \"B\" {\n  room \"R\" {\n    rect 0 0 4 4\n    door east 2\n    window east 2.5\n  }\n}\n", 5, "overlaps"},
      {"building \"B\" {\n  room \"R\" { rect 0 0 4 4  colour #ffffff }\n}\n", 2, "unknown property 'colour'"},
      {"box \"X\" { at 0 0 0 size 1 1 1 color brick }\n", 1, "no colour named 'brick'"},
      {"building \"B\" {\n  yaw 30\n  room \"C\" { storey -1  rect 0 0 4 4 }\n}\n", 1, "multiple of 90"},
      {"room \"R\" { rect 0 0 4 4 }\n", 1, "belongs in a building"},
      {"building \"B\" {\n  room \"R\" {\n    rect 0 0 4 4\n    door north 2 \"D\" parent \"Nowhere\"\n  }\n}\n", 4,
       "to put the door under"},
      {"building \"B\" {\n  room \"R\" { rect 0 0 4 4\n", 2, "missing '}' for the block opened here"},
      {"use \"Lamp\" \"L1\" { at 0 0 0 }\n", 1, "no template \"Lamp\""},
      {"template \"T\" { box \"B\" { size 1 1 1 } }\ngroup \"G\" {\n  template \"U\" { }\n}\n", 3, "declared at the top level"},
      {"repeat 3 step 1 0 0 {\n  strip \"S\" { path 0 0, 1 1 }\n}\n", 2, "by their 'at' or 'rect'"},
      {"repeat 2.5 step 1 0 0 {\n  box \"B\" { size 1 1 1 }\n}\n", 1, "whole number"},
      {"repeat 2 {\n  box \"B\" { size 1 1 1 }\n}\n", 1, "repeat N step dx dy dz"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_TRUE(Build(c.level, &err).empty()) << c.level;
    EXPECT_NE(err.find("test.level:" + std::to_string(c.line) + ":"), std::string::npos) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

}  // namespace
#endif
