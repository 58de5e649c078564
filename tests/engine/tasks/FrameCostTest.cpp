// A warmed-up frame of scripts, waiting tasks of every kind, repeating delayed calls and
// raised events allocates nothing. Counts operator new on this thread (support/CountingNew.h);
// under AddressSanitizer nothing is replaced and the check is skipped.
#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/tasks/Event.h"
#include "engine/tasks/Time.h"
#include "support/CountingNew.h"

namespace {

struct Busy : hw::Component {
  static inline hw::Event<> tick;
  static inline hw::Event<int> counted;
  int heard = 0, pings = 0, loops = 0;
  bool flag = false;
  void OnEnable() override {
    tick.Subscribe(this, &Busy::Heard);
    counted.Subscribe(this, &Busy::HeardValue);
  }
  void OnDisable() override {
    tick.Unsubscribe(this, &Busy::Heard);
    counted.Unsubscribe(this, &Busy::HeardValue);
  }
  void OnUpdate() override {
    flag = !flag;
    tick.Raise();
    counted.Raise(loops);
  }
  void Heard() { ++heard; }
  void HeardValue(int) { ++heard; }
  void Ping() { ++pings; }
  hw::Task Waits() {
    while (true) {
      co_await hw::NextFrame();
      co_await hw::EndOfFrame();
      co_await hw::NextPhysicsStep();
      co_await hw::Seconds(0.01);
      co_await hw::RealSeconds(0.01);
      co_await hw::Until([this] { return flag; });
      co_await hw::While([this] { return flag; });
      ++loops;
    }
  }
};
HW_COMPONENT(Busy) { t.Method("Ping", &Busy::Ping); }

TEST(FrameCost, AWarmFrameAllocatesNothing) {
  if (!hw::test::kCountingNew) GTEST_SKIP() << "allocation counting is off under the sanitizer";
  hw::World world;
  world.CreateScene("Cost");
  hw::Time::fixedDeltaTime = 0.02f;
  std::vector<Busy*> all;
  for (int i = 0; i < 100; ++i) {
    auto* b = hw::GameObject::Create("busy")->AddComponent<Busy>();
    b->StartTask(b->Waits(), "WaitsCor");
    b->InvokeRepeating("Ping", 0.0f, 0.03f);
    all.push_back(b);
  }
  for (int i = 0; i < 20; ++i) world.Step(1.0 / 60.0);  // warm up: lists reach their size
  long before = hw::test::Allocations();
  for (int i = 0; i < 200; ++i) world.Step(1.0 / 60.0);
  EXPECT_EQ(hw::test::Allocations() - before, 0);
  EXPECT_GT(all[0]->loops, 5);
  EXPECT_GT(all[0]->pings, 50);
  EXPECT_EQ(all[0]->heard, 2 * 220 * 100);  // every script hears every raise of both events
}

}  // namespace
