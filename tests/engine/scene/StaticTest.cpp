// Class-level state declared with its reset value: read by name, reset when a scene goes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Static.h"
#include "engine/scene/World.h"
#include "engine/system/Log.h"

namespace {

// The first two statics carry a name for FindStatic; the last two give only a reset value, so a
// report has to identify them another way.
struct Alarm : hw::Component {
  static inline hw::Static<int> level{"Alarm.level", 3};
  static inline hw::Static<std::string> mode{"Alarm.mode", std::string("idle")};
  static inline hw::Static<Alarm*> Instance{nullptr};
  static inline hw::Static<std::function<int()>> hook{{}};
};

// Collects each registered static whose value differs from its reset value, using where it was
// declared when it has no name. An empty result means that all are reset.
std::vector<std::string> NotAtReset() {
  std::vector<std::string> out;
  for (const hw::StaticReset& r : hw::Registry::Get().Resets())
    if (!r.atReset()) out.push_back(r.name.empty() ? r.where : r.name);
  return out;
}

TEST(Static, ReadsAndWritesLikeItsValueAndIsReadByName) {
  // Statics outlive a single test, so start from known values.
  hw::Registry::Get().ResetStatics();
  Alarm::level = 7;
  // Get() hands back the stored value itself, so += changes the static: 7 becomes 8.
  Alarm::level.Get() += 1;
  int seen = Alarm::level;
  EXPECT_EQ(seen, 8);
  Alarm::mode = "chase";
  const hw::StaticField* f = hw::Registry::Get().FindStatic("Alarm.level");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->read().number, 8.0);
  EXPECT_EQ(hw::Registry::Get().FindStatic("Alarm.mode")->read().text, "chase");
  EXPECT_EQ(Alarm::level.ResetValue(), 3);
  EXPECT_FALSE(Alarm::level.AtReset());
  hw::Registry::Get().ResetStatics();
  EXPECT_TRUE(NotAtReset().empty());
}

TEST(Static, EveryOneGoesBackWhenASceneUnloads) {
  hw::Registry::Get().ResetStatics();
  hw::World world;
  hw::Scene& a = world.CreateScene("A");
  Alarm* alarm = hw::GameObject::Create("alarm")->AddComponent<Alarm>();
  Alarm::Instance = alarm;
  Alarm::level = 9;
  Alarm::mode = "chase";
  Alarm::hook = [] { return 1; };
  // Exactly the four set above. The count covers the whole registry, which is why the test begins
  // with ResetStatics.
  EXPECT_EQ(NotAtReset().size(), 4u);
  world.UnloadScene(a);
  EXPECT_TRUE(NotAtReset().empty());
  EXPECT_EQ(Alarm::Instance, nullptr);
  EXPECT_EQ(Alarm::level, 3);
  EXPECT_EQ(Alarm::mode.Get(), "idle");
  EXPECT_FALSE(Alarm::hook.Get());
}

TEST(Static, ASceneThatFailsToBindLeavesTheRunningScenesState) {
  hw::World world;
  world.CreateScene("Running");
  Alarm::level = 5;
  std::string err;
  // The load below is meant to fail, so its error output is muted for that call and turned back on
  // right after.
  hw::SetLogToStderr(false);
  hw::Scene* s = hw::SceneManager::LoadFromText("object \"A\" {\n  component Nope { }\n}\n", "Bad", "bad.scene", &err);
  hw::SetLogToStderr(true);
  EXPECT_EQ(s, nullptr);
  EXPECT_NE(err.find("unknown component type"), std::string::npos) << err;
  EXPECT_EQ(Alarm::level, 5) << "the scene that never ran reset the running one's state";
  // Brings level back from 5 to 3 so the change doesn't reach later tests.
  hw::Registry::Get().ResetStatics();
}

}  // namespace
