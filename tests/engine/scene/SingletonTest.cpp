#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Singleton.h"
#include "engine/scene/World.h"

namespace {

struct Manager : hw::Component {
  static inline Manager* Instance = nullptr;
  void OnCreate() override { hw::ClaimInstance(Instance, this); }
};

TEST(Singleton, SecondCopyDestroysItsOwnObjectAndUnloadClears) {
  hw::World world;
  hw::Scene& s = world.CreateScene("A");
  auto* first = hw::GameObject::Create("m1")->AddComponent<Manager>();
  auto* g2 = hw::GameObject::Create("m2");
  g2->AddComponent<Manager>();
  EXPECT_EQ(Manager::Instance, first);
  EXPECT_TRUE(g2->IsDestroyed());
  world.Step(0.016);
  EXPECT_EQ(hw::GameObject::FindByPath("m2"), nullptr);
  world.UnloadScene(s);
  EXPECT_EQ(Manager::Instance, nullptr);
}

TEST(Singleton, KeptObjectsSurviveSceneLoads) {
  hw::World world;
  hw::SceneManager::RegisterBuilder("Next", [](hw::Scene&) { hw::GameObject::Create("fresh"); });
  world.CreateScene("A");
  auto* keep = hw::GameObject::Create("ads");
  auto* m = keep->AddComponent<Manager>();
  hw::GameObject::DontDestroyOnLoad(keep);
  hw::GameObject::Create("goes");
  ASSERT_NE(hw::SceneManager::LoadSceneNow("Next"), nullptr);
  EXPECT_EQ(hw::GameObject::Find("goes"), nullptr);
  EXPECT_EQ(hw::GameObject::Find("ads"), keep);
  EXPECT_EQ(Manager::Instance, m);
  EXPECT_NE(hw::GameObject::Find("fresh"), nullptr);
  Manager::Instance = nullptr;
}

// Class-level state that goes with the instance (a current target, a cached scene object).
struct Tracker : hw::Component {
  static inline Tracker* Instance = nullptr;
  static inline int cleared = 0;
  static inline hw::GameObject* current = nullptr;
  void OnCreate() override {
    if (!hw::ClaimInstance(Instance, this, [] {
          current = nullptr;
          ++cleared;
        }))
      return;
    current = gameObject;
  }
};

TEST(Singleton, ClassStateIsClearedOnceWhenTheSceneUnloadsOrTheOwnerGoes) {
  hw::World world;
  Tracker::cleared = 0;
  hw::Scene& a = world.CreateScene("A");
  hw::GameObject::Create("t")->AddComponent<Tracker>();
  hw::GameObject::Create("copy")->AddComponent<Tracker>();  // refused: no clean-up for it
  world.Step(0.016);
  EXPECT_EQ(Tracker::cleared, 0);
  ASSERT_NE(Tracker::current, nullptr);
  world.UnloadScene(a);
  EXPECT_EQ(Tracker::Instance, nullptr);
  EXPECT_EQ(Tracker::current, nullptr);
  EXPECT_EQ(Tracker::cleared, 1);

  world.CreateScene("B");
  auto* g = hw::GameObject::Create("t2");
  g->AddComponent<Tracker>();
  EXPECT_EQ(Tracker::current, g);
  hw::GameObject::Destroy(g);
  world.Step(0.016);
  EXPECT_EQ(Tracker::Instance, nullptr);
  EXPECT_EQ(Tracker::current, nullptr);
  EXPECT_EQ(Tracker::cleared, 2);
}

}  // namespace
