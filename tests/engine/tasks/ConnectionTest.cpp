// Scoped subscriptions: cut when they go, never dangling when the event goes first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/tasks/Connection.h"
#include "engine/tasks/Event.h"

namespace {

TEST(Connection, CutWhenItGoesOrIsResetOrMovedOver) {
  hw::Event<int> e;
  std::vector<int> got;
  {
    hw::Connection c = e.Connect([&](int v) { got.push_back(v); });
    EXPECT_TRUE(c.Connected());
    e.Raise(1);
  }
  e.Raise(2);  // gone with its scope
  EXPECT_EQ(got, std::vector<int>{1});
  EXPECT_TRUE(e.Empty());

  hw::Connection a = e.Connect([&](int v) { got.push_back(10 + v); });
  hw::Connection b = std::move(a);  // the subscription moves, it is not cut
  EXPECT_FALSE(a.Connected());
  EXPECT_TRUE(b.Connected());
  e.Raise(3);
  b = e.Connect([&](int v) { got.push_back(20 + v); });  // moved over: the old one is cut
  e.Raise(4);
  EXPECT_EQ(got, (std::vector<int>{1, 13, 24}));
  EXPECT_EQ(e.Count(), 1u);
  b.Reset();
  b.Reset();  // twice is harmless
  EXPECT_FALSE(b.Connected());
  EXPECT_TRUE(e.Empty());
}

TEST(Connection, AnEventThatGoesFirstLeavesItEmpty) {
  auto e = std::make_unique<hw::Event<>>();
  int calls = 0;
  hw::Connection c = e->Connect([&] { ++calls; });
  hw::Connection d = e->Connect([&] { ++calls; });
  e->Raise();
  e.reset();  // a button destroyed before its listener
  EXPECT_FALSE(c.Connected());
  c.Reset();  // must not touch the freed event
  hw::Connection moved = std::move(d);
  EXPECT_FALSE(moved.Connected());
  EXPECT_EQ(calls, 2);
}  // `moved` goes here, after its event: still nothing touched

TEST(Connection, CutDuringARaise) {
  // Each row: which connection the first handler cuts while the event is being raised.
  struct Case {
    const char* name;
    int cutByFirst;  // 0: itself, 1: the next one, -1: none
    std::vector<std::string> firstRaise, secondRaise;
  };
  const Case cases[] = {
      {"cuts the next one", 1, {"a", "c"}, {"a", "c"}},
      {"cuts itself", 0, {"a", "b", "c"}, {"b", "c"}},
      {"cuts none", -1, {"a", "b", "c"}, {"a", "b", "c"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    hw::Event<> e;
    std::vector<std::string> log;
    hw::Connection conns[3];
    conns[0] = e.Connect([&] {
      log.push_back("a");
      if (k.cutByFirst >= 0) conns[k.cutByFirst].Reset();
    });
    conns[1] = e.Connect([&] { log.push_back("b"); });
    conns[2] = e.Connect([&] { log.push_back("c"); });
    e.Raise();
    EXPECT_EQ(log, k.firstRaise);
    log.clear();
    e.Raise();
    EXPECT_EQ(log, k.secondRaise);
  }
}

TEST(Connection, AHandlerAddedDuringARaiseWaitsForTheNext) {
  hw::Event<> e;
  int late = 0;
  hw::Connection added;
  hw::Connection first = e.Connect([&] {
    if (!added.Connected()) added = e.Connect([&] { ++late; });
  });
  e.Raise();
  EXPECT_EQ(late, 0);
  e.Raise();
  EXPECT_EQ(late, 1);
}

// A connection and an event owned by the same object, in either order of members.
TEST(Connection, ALastHandlerThatDestroysItsEventsOwnerIsSafe) {
  struct Owner {
    hw::Event<> e;
    hw::Connection c;
  };
  auto owner = std::make_unique<Owner>();
  int calls = 0;
  owner->c = owner->e.Connect([&] { ++calls; });
  owner->e.Raise();
  owner.reset();  // c goes after e (members in reverse): the cut sees the event gone
  EXPECT_EQ(calls, 1);
}

}  // namespace
