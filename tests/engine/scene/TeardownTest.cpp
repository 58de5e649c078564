// Scripts whose hooks build or destroy things while their own object or scene goes away,
// and objects that are destroyed before they ever start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Singleton.h"
#include "engine/scene/World.h"

namespace {

// Shared by the hooks of all scripts here, in call order. Tests clear it midway to look only at
// what happens afterwards.
std::vector<std::string> gLog;

// Records its life as "<id>.<event>", so a count of "child.destroyed" tells how often that one
// script was torn down.
struct Ticker : hw::Component {
  std::string id;
  explicit Ticker(std::string i = "t") : id(std::move(i)) {}
  void OnStart() override { gLog.push_back(id + ".start"); }
  void OnUpdate() override { gLog.push_back(id + ".update"); }
  void OnDestroyed() override { gLog.push_back(id + ".destroyed"); }
};

// Leaves something behind when it goes: a new object with a script, in whatever scene is
// active then (an explosion, a dropped item).
struct Spawner : hw::Component {
  // Counted per hook: 16 gives 16 objects from OnDisable and another 16 from OnDestroyed.
  int spawns = 1;
  void Spawn(const char* what) {
    for (int i = 0; i < spawns; ++i) hw::GameObject::Create(what)->AddComponent<Ticker>(what);
  }
  void OnDisable() override { Spawn("fromDisable"); }
  void OnDestroyed() override { Spawn("fromDestroyed"); }
};

// Adds scripts to its own object while it is being destroyed.
struct SelfExtender : hw::Component {
  // Eight additions from inside the destroy hook change the object's set of scripts while that
  // object is being torn down.
  void OnDestroyed() override {
    for (int i = 0; i < 8; ++i) gameObject->AddComponent<Ticker>("late");
  }
};

struct Boss : hw::Component {
  static inline Boss* Instance = nullptr;
  void OnCreate() override {
    if (!hw::ClaimInstance(Instance, this)) return;
  }
  void OnEnable() override { gLog.push_back(gameObject->name + ".enable"); }
  void OnStart() override { gLog.push_back(gameObject->name + ".start"); }
  void OnDisable() override { gLog.push_back(gameObject->name + ".disable"); }
};

// The world is new for each test, but gLog is global and would otherwise carry entries over from
// the test before.
class Teardown : public ::testing::Test {
 protected:
  void SetUp() override { gLog.clear(); }
  hw::World world;
};

TEST_F(Teardown, ObjectsSpawnedWhileASceneUnloadsDoNotOutliveIt) {
  hw::Scene& s = world.CreateScene("Level");
  // With both hooks run, the four spawners ask for 4 x 16 x 2 = 128 new objects in the middle of
  // the unload.
  for (int i = 0; i < 4; ++i) hw::GameObject::Create("spawner")->AddComponent<Spawner>()->spawns = 16;
  world.Step(0.016);
  world.UnloadScene(s);
  EXPECT_EQ(world.ScriptCount(), 0u);
  // Nothing of the old scene is stepped any more.
  gLog.clear();
  world.CreateScene("Next");
  // A leftover Ticker would log a start or an update in one of these steps.
  for (int i = 0; i < 3; ++i) world.Step(0.016);
  EXPECT_TRUE(gLog.empty());
  EXPECT_EQ(hw::GameObject::Find("fromDestroyed"), nullptr);
  EXPECT_EQ(hw::GameObject::Find("fromDisable"), nullptr);
}

// The counterpart of the unload case: the scene stays, so what a dying object leaves behind is
// kept.
TEST_F(Teardown, ObjectsSpawnedByADestroyedObjectLiveOn) {
  world.CreateScene("Level");
  auto* g = hw::GameObject::Create("spawner");
  g->AddComponent<Spawner>()->spawns = 16;
  world.Step(0.016);
  hw::GameObject::Destroy(g);
  world.Step(0.016);
  EXPECT_EQ(hw::GameObject::Find("spawner"), nullptr);
  ASSERT_NE(hw::GameObject::Find("fromDestroyed"), nullptr);
  gLog.clear();
  world.Step(0.016);
  // The objects were made during the previous Step and start in this one, after the log was
  // cleared. Only the OnDestroyed batch is counted, hence 16 and not 32.
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "fromDestroyed.start"), 16);
}

// Always leaves one of itself behind when it goes.
struct Phoenix : hw::Component {
  // Makes two kinds of object: a new phoenix at the root, independent of the dying one, and an
  // ember parented to the dying object's transform.
  void OnDestroyed() override {
    hw::GameObject::Create("phoenix")->AddComponent<Phoenix>();
    hw::GameObject::Create("ember", gameObject->transform)->AddComponent<Ticker>("ember");
  }
};

TEST_F(Teardown, AScriptThatAlwaysRespawnsCannotKeepItsSceneAlive) {
  hw::Scene& s = world.CreateScene("Level");
  hw::GameObject::Create("phoenix")->AddComponent<Phoenix>();
  world.Step(0.016);
  // Destroying each replacement would create the next, so an unload that simply repeated until
  // nothing was left would never end. Coming back from this call is part of the check.
  world.UnloadScene(s);  // returns
  EXPECT_EQ(world.ScriptCount(), 0u);
  EXPECT_EQ(hw::GameObject::Find("phoenix"), nullptr);
}

TEST_F(Teardown, ChildrenMadeWhileTheirParentIsDestroyedGoWithIt) {
  world.CreateScene("Level");
  auto* g = hw::GameObject::Create("phoenix");
  g->AddComponent<Phoenix>();
  world.Step(0.016);
  hw::GameObject::Destroy(g);
  world.Step(0.016);
  EXPECT_EQ(hw::GameObject::Find("ember"), nullptr);
  EXPECT_NE(hw::GameObject::Find("phoenix"), nullptr);  // the new one, a root of its own
  gLog.clear();
  world.Step(0.016);
  // The new phoenix is alive but logs nothing, so an entry here could only come from an ember that
  // survived its parent.
  EXPECT_TRUE(gLog.empty());
}

TEST_F(Teardown, ScriptsAddedDuringDestructionGoWithTheObject) {
  world.CreateScene("Level");
  auto* g = hw::GameObject::Create("x");
  g->AddComponent<SelfExtender>();
  g->AddComponent<Ticker>("first");
  world.Step(0.016);
  hw::GameObject::Destroy(g);
  world.Step(0.016);
  EXPECT_EQ(hw::GameObject::Find("x"), nullptr);
  // Covers the two scripts added up front as well as the eight added by OnDestroyed.
  EXPECT_EQ(world.ScriptCount(), 0u);
  gLog.clear();
  world.Step(0.016);
  EXPECT_TRUE(gLog.empty());
}

// Each object is reached twice, by its own Destroy call and through its parent's, yet must get
// OnDestroyed once. The grandchild is destroyed after the parent in the first round and before it
// in the second.
TEST_F(Teardown, ParentAndChildDestroyedInTheSameFrame) {
  world.CreateScene("Level");
  struct Order {
    bool childFirst;
  } orders[] = {{false}, {true}};
  for (auto o : orders) {
    gLog.clear();
    auto* parent = hw::GameObject::Create("parent");
    parent->AddComponent<Ticker>("parent");
    auto* child = hw::GameObject::Create("child", parent->transform);
    child->AddComponent<Ticker>("child");
    auto* grandchild = hw::GameObject::Create("grandchild", child->transform);
    grandchild->AddComponent<Ticker>("grandchild");
    // Lets all three scripts start first; the clear that follows drops those entries.
    world.Step(0.016);
    gLog.clear();
    if (o.childFirst) hw::GameObject::Destroy(grandchild);
    hw::GameObject::Destroy(parent);
    if (!o.childFirst) hw::GameObject::Destroy(grandchild);
    hw::GameObject::Destroy(child);
    world.Step(0.016);
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "grandchild.destroyed"), 1) << o.childFirst;
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "parent.destroyed"), 1) << o.childFirst;
    EXPECT_EQ(hw::GameObject::FindByPath("parent"), nullptr);
    EXPECT_EQ(world.ScriptCount(), 0u);
  }
}

TEST_F(Teardown, ASecondSingletonNeverStarts) {
  world.CreateScene("Level");
  hw::GameObject::Create("boss1")->AddComponent<Boss>();
  hw::GameObject::Create("boss2")->AddComponent<Boss>();
  world.Step(0.016);
  // The copy neither joins (no enable, so no event subscriptions) nor starts.
  EXPECT_EQ(gLog, (std::vector<std::string>{"boss1.enable", "boss1.start"}));
  EXPECT_EQ(hw::GameObject::Find("boss2"), nullptr);
  // Emptied by hand, since a plain static is not reset by a scene unload.
  Boss::Instance = nullptr;
}

// Covers both forms of Destroy before the first Step: a whole object, and a single script whose
// object stays. Neither may log a start.
TEST_F(Teardown, AnObjectDestroyedBeforeItsFirstFrameNeverStarts) {
  world.CreateScene("Level");
  auto* g = hw::GameObject::Create("brief");
  g->AddComponent<Ticker>("brief");
  hw::GameObject::Destroy(g);
  auto* c = hw::GameObject::Create("keeps")->AddComponent<Ticker>("comp");
  hw::GameObject::Destroy(c);
  world.Step(0.016);
  // The lone script is torn down before the object, although the object's Destroy was called
  // first.
  EXPECT_EQ(gLog, (std::vector<std::string>{"comp.destroyed", "brief.destroyed"}));
}

}  // namespace
