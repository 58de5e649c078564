#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/tasks/Event.h"

namespace {

struct Listener {
  std::vector<std::string>* log;
  std::string id;
  void On() { log->push_back(id); }
  void OnValue(int v) { log->push_back(id + std::to_string(v)); }
};

TEST(Event, RaiseWithNoSubscribersDoesNothing) {
  hw::Event<> e;
  hw::Event<int> ei;
  e.Raise();
  ei.Raise(3);
  EXPECT_TRUE(e.Empty());
}

TEST(Event, SubscribeUnsubscribeAndDuplicates) {
  std::vector<std::string> log;
  Listener a{&log, "a"}, b{&log, "b"};
  hw::Event<int> e;
  e.Subscribe(&a, &Listener::OnValue);
  e.Subscribe(&b, &Listener::OnValue);
  e.Subscribe(&a, &Listener::OnValue);  // twice: called twice
  e.Raise(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a1"}));
  log.clear();
  e.Unsubscribe(&a, &Listener::OnValue);  // removes the latest
  e.Raise(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a2", "b2"}));
  log.clear();
  e.UnsubscribeAll(&a);
  e.Unsubscribe(&a, &Listener::OnValue);  // nothing left: harmless
  e.Raise(3);
  EXPECT_EQ(log, (std::vector<std::string>{"b3"}));
}

TEST(Event, ChangesDuringARaise) {
  std::vector<std::string> log;
  hw::Event<> e;
  Listener late{&log, "late"}, victim{&log, "victim"};
  // The first handler removes a later one and adds a new one.
  e.Subscribe(hw::EventKey{&log, {}}, [&] {
    log.push_back("first");
    e.Unsubscribe(&victim, &Listener::On);
    e.Subscribe(&late, &Listener::On);
  });
  e.Subscribe(&victim, &Listener::On);
  e.Raise();
  // Removed: not called even later in this raise. Added: first called by the next raise.
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  log.clear();
  e.Unsubscribe(hw::EventKey{&log, {}});
  e.Raise();
  EXPECT_EQ(log, (std::vector<std::string>{"late"}));
}

TEST(Event, HandlerRemovingItselfAndRaisingAgain) {
  hw::Event<> e;
  int calls = 0;
  hw::EventKey k{&calls, {}};
  e.Subscribe(k, [&] {
    ++calls;
    e.Unsubscribe(k);
    e.Raise();  // re-entrant raise sees the handler gone
  });
  e.Raise();
  e.Raise();
  EXPECT_EQ(calls, 1);
}

}  // namespace

namespace {

// Counts its copies: a raise must call the stored handler, not a copy of it (a copy of a
// member-function handler allocates, and events are raised every frame).
struct CopyCounter {
  int* copies;
  int* calls;
  CopyCounter(int* cp, int* cl) : copies(cp), calls(cl) {}
  CopyCounter(const CopyCounter& o) : copies(o.copies), calls(o.calls) { ++*copies; }
  CopyCounter& operator=(const CopyCounter&) = default;
  void operator()(int) const { ++*calls; }
};

TEST(Event, RaiseCallsHandlersInPlace) {
  int copies = 0, calls = 0;
  hw::Event<int> e;
  e.Subscribe(hw::EventKey{&copies, {}}, CopyCounter(&copies, &calls));
  // A handler that grows the list during the raise must not disturb the one being called.
  std::vector<std::unique_ptr<int>> owners;
  e.Subscribe(hw::EventKey{&owners, {}}, [&](int) {
    for (int i = 0; i < 64; ++i) {
      owners.push_back(std::make_unique<int>(i));
      e.Subscribe(hw::EventKey{owners.back().get(), {}}, [](int) {});
    }
  });
  int before = copies;
  for (int i = 0; i < 10; ++i) e.Raise(i);
  EXPECT_EQ(copies, before);
  EXPECT_EQ(calls, 10);
  EXPECT_EQ(e.Count(), 2u + 640u);
}

}  // namespace
