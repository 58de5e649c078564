// A filtered include: only the listed component types come through, with the listed fields
// set on every copy; inactive objects and objects left empty are left out.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/scene/SceneFile.h"

namespace {

// Includes read real files inside a data folder: this test's own, made once.
struct TempRoot {
  std::string path;
  TempRoot() {
    auto dir = std::filesystem::temp_directory_path() / ("hw-scenefilter-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "dir");
    path = std::filesystem::canonical(dir).string();
  }
  ~TempRoot() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};
const std::string& Root() {
  static const TempRoot root;
  return root.path;
}
void WriteFile(const std::string& relative, const std::string& text) { std::ofstream(Root() + "/" + relative) << text; }
const hw::SceneIncludes* ReadFile() {
  static hw::SceneIncludes inc;
  inc.root = Root();
  return &inc;
}
std::string Menu() { return Root() + "/dir/menu.scene"; }

const char* kTown = R"(object "Town" {
  object "House" {
    position 1 0 0
    component MeshRenderer { shape Box  static false }
    component BoxCollider { size 1 1 1 }
    object "Door" {
      component DoorScript { }
      object "Leaf" {
        component MeshRenderer { shape Box }
      }
    }
    object "Spot" { }
    object "Light" {
      component Light { range 4 }
    }
  }
  object "Hidden" {
    active false
    component MeshRenderer { shape Box }
  }
}
)";

const hw::SceneObjectDesc* Child(const hw::SceneObjectDesc& o, const std::string& name) {
  for (const auto& c : o.children)
    if (c.name == name) return &c;
  return nullptr;
}

TEST(SceneFilter, AFilteredIncludeKeepsTheListedComponentsAndWhatHoldsThem) {
  WriteFile("dir/town.scene", kTown);
  hw::SceneParseError err;
  auto doc = hw::ParseSceneText(
      "include \"town.scene\" {\n  component MeshRenderer { static true }\n}\nobject \"Own\" {\n  component Light { }\n}\n",
      Menu(), err, ReadFile());
  ASSERT_TRUE(doc) << err.ToString();
  ASSERT_EQ(doc->roots.size(), 2u);
  const hw::SceneObjectDesc& town = doc->roots[0];
  // The inactive object is gone; so are the point and the light, left with nothing.
  ASSERT_EQ(town.children.size(), 1u);
  const hw::SceneObjectDesc& house = town.children[0];
  EXPECT_EQ(house.position, glm::vec3(1, 0, 0));
  ASSERT_EQ(house.components.size(), 1u);
  EXPECT_EQ(house.components[0].type, "MeshRenderer");
  EXPECT_EQ(Child(house, "Spot"), nullptr);
  EXPECT_EQ(Child(house, "Light"), nullptr);
  // The door keeps its leaf's renderer but not its script.
  const hw::SceneObjectDesc* door = Child(house, "Door");
  ASSERT_NE(door, nullptr);
  EXPECT_TRUE(door->components.empty());
  ASSERT_NE(Child(*door, "Leaf"), nullptr);
  // The filter's field replaces the authored one, once, and joins where none was authored.
  for (const hw::SceneObjectDesc* o : {&house, Child(*door, "Leaf")}) {
    int statics = 0;
    for (const auto& f : o->components[0].fields)
      if (f.name == "static") {
        ++statics;
        EXPECT_EQ(f.value.atoms[0].text, "true");
      }
    EXPECT_EQ(statics, 1) << o->name;
  }
  // The including file's own objects are not filtered.
  ASSERT_EQ(doc->roots[1].components.size(), 1u);
  EXPECT_EQ(doc->roots[1].components[0].type, "Light");
}

TEST(SceneFilter, AnIncludesBlockHoldsOnlyComponents) {
  WriteFile("dir/town.scene", kTown);
  struct Case {
    const char* text;
    int line;
    const char* says;
  } cases[] = {
      {"include \"town.scene\" {\n  object \"X\" { }\n}\n", 2, "lists the components it keeps"},
      {"include \"town.scene\" {\n  component MeshRenderer { static true }\n", 3, "missing '}'"},
      {"include \"town.scene\" { component MeshRenderer { } } extra\n", 1, "unexpected text"},
      {"include \"nowhere.scene\" {\n  component MeshRenderer { }\n}\n", 1, "cannot read included file"},
  };
  for (const Case& c : cases) {
    hw::SceneParseError err;
    EXPECT_FALSE(hw::ParseSceneText(c.text, Menu(), err, ReadFile())) << c.text;
    EXPECT_EQ(err.line, c.line) << c.text << " -> " << err.ToString();
    EXPECT_NE(err.message.find(c.says), std::string::npos) << err.ToString();
  }
}

}  // namespace
