/*
 * Exercises a one-per-type instance slot that a component claims from OnCreate through
 * ClaimInstance, and the moments at which the slot empties again. The scripts differ in what holds
 * the slot: an hw::Static goes back to its reset value when a scene unloads, while a plain pointer
 * empties when its owner is destroyed. AddComponent runs OnCreate before it returns, so claims can
 * be checked at once, but destroyed objects and scripts need a world.Step before they are really
 * gone.
 */
#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Singleton.h"
#include "engine/scene/Static.h"
#include "engine/scene/World.h"

namespace {

struct Manager : hw::Component {
  static inline hw::Static<Manager*> Instance{nullptr};
  void OnCreate() override { hw::ClaimInstance(Instance, this); }
};

TEST(Singleton, SecondCopyDestroysItsOwnObjectAndUnloadClears) {
  hw::World world;
  hw::Scene& s = world.CreateScene("A");
  auto* first = hw::GameObject::Create("m1")->AddComponent<Manager>();
  auto* g2 = hw::GameObject::Create("m2");
  g2->AddComponent<Manager>();
  EXPECT_EQ(Manager::Instance, first);
  // The losing claim marks the copy's object destroyed at once; the lookup by path is checked only
  // after a Step has removed it.
  EXPECT_TRUE(g2->IsDestroyed());
  world.Step(0.016);
  EXPECT_EQ(hw::GameObject::FindByPath("m2"), nullptr);
  EXPECT_EQ(Manager::Instance, first) << "the refused copy's end leaves the slot alone";
  world.UnloadScene(s);
  EXPECT_EQ(Manager::Instance, nullptr);
}

// An owner kept across loads holds a plain static: a scene unload does not clear it.
struct KeptManager : hw::Component {
  static inline KeptManager* Instance = nullptr;
  void OnCreate() override { hw::ClaimInstance(Instance, this); }
};

TEST(Singleton, KeptObjectsSurviveSceneLoads) {
  hw::World world;
  hw::SceneManager::RegisterBuilder("Next", [](hw::Scene&) { hw::GameObject::Create("fresh"); });
  world.CreateScene("A");
  auto* keep = hw::GameObject::Create("ads");
  auto* m = keep->AddComponent<KeptManager>();
  // Has to come before the load: "goes" is left unmarked and disappears with scene A.
  hw::GameObject::DontDestroyOnLoad(keep);
  hw::GameObject::Create("goes");
  ASSERT_NE(hw::SceneManager::LoadSceneNow("Next"), nullptr);
  EXPECT_EQ(hw::GameObject::Find("goes"), nullptr);
  EXPECT_EQ(hw::GameObject::Find("ads"), keep);
  EXPECT_EQ(KeptManager::Instance, m);
  EXPECT_NE(hw::GameObject::Find("fresh"), nullptr);
  hw::GameObject::Destroy(keep);
  world.Step(0.016);
  EXPECT_EQ(KeptManager::Instance, nullptr) << "the owner went";
}

// Class-level state beside the instance (a current target): its own Static.
struct Tracker : hw::Component {
  static inline hw::Static<Tracker*> Instance{nullptr};
  static inline hw::Static<hw::GameObject*> current{nullptr};
  void OnCreate() override {
    // A false return means another owner holds the slot. Leaving here keeps a refused copy from
    // pointing current at its own object.
    if (!hw::ClaimInstance(Instance, this)) return;
    current = gameObject;
  }
};

TEST(Singleton, TheSlotClearsWithItsOwnerAndEveryStaticWithTheScene) {
  hw::World world;
  hw::Scene& a = world.CreateScene("A");
  hw::GameObject::Create("t")->AddComponent<Tracker>();
  hw::GameObject* copy = hw::GameObject::Create("copy");
  copy->AddComponent<Tracker>();  // refused: it sets nothing
  world.Step(0.016);
  ASSERT_NE(Tracker::current, nullptr);
  EXPECT_NE(Tracker::current, copy);
  world.UnloadScene(a);
  EXPECT_EQ(Tracker::Instance, nullptr);
  EXPECT_EQ(Tracker::current, nullptr);

  world.CreateScene("B");
  auto* g = hw::GameObject::Create("t2");
  auto* t = g->AddComponent<Tracker>();
  EXPECT_EQ(Tracker::Instance, t);
  EXPECT_EQ(Tracker::current, g);
  // Destroy is given the script rather than its GameObject, so only the slot empties and g stays
  // valid for the check on current.
  hw::GameObject::Destroy(t);  // the script goes, its object stays
  world.Step(0.016);
  EXPECT_EQ(Tracker::Instance, nullptr);
  EXPECT_EQ(Tracker::current, g) << "other state waits for the scene's end";
  // A new owner may claim the slot again in the same scene.
  auto* t3 = hw::GameObject::Create("t3")->AddComponent<Tracker>();
  EXPECT_EQ(Tracker::Instance, t3);
}

}  // namespace
