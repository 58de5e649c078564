// A warmed-up frame of scripts, waiting tasks of every kind, repeating delayed calls and
// raised events allocates nothing. Counts operator new in this test binary (this file
// replaces it); under AddressSanitizer nothing is replaced and the check is skipped.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/tasks/Event.h"
#include "engine/tasks/Time.h"

#if defined(__SANITIZE_ADDRESS__)
#define HW_COUNT_NEW 0
#else
#define HW_COUNT_NEW 1
#endif

namespace {
std::atomic<long> gNews{0};
}

#if HW_COUNT_NEW
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  gNews.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif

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
  if (!HW_COUNT_NEW) GTEST_SKIP() << "allocation counting is off under the sanitizer";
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
  long before = gNews.load();
  for (int i = 0; i < 200; ++i) world.Step(1.0 / 60.0);
  EXPECT_EQ(gNews.load() - before, 0);
  EXPECT_GT(all[0]->loops, 5);
  EXPECT_GT(all[0]->pings, 50);
  EXPECT_EQ(all[0]->heard, 2 * 220 * 100);  // every script hears every raise of both events
}

}  // namespace
