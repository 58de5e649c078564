// Subscriptions that follow their script: joined while it is enabled and its object active.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/tasks/Event.h"

namespace {

struct Signals {
  static inline hw::Event<> ping;
  static inline hw::Event<int> value;
};

struct Listener : hw::Component {
  int pings = 0;
  int lastValue = 0;
  std::vector<std::string> log;
  void OnCreate() override {
    SubscribeWhileEnabled(Signals::ping, &Listener::OnPing);
    SubscribeWhileEnabled(Signals::value, [this](int v) { lastValue = v; });
  }
  // The subscription holds from just before OnEnable to just after OnDisable.
  void OnEnable() override {
    Signals::ping.Raise();
    log.push_back("enable");
  }
  void OnDisable() override {
    Signals::ping.Raise();
    log.push_back("disable");
  }
  void OnPing() {
    ++pings;
    log.push_back("ping");
  }
};

class SubscribeWhileEnabled : public ::testing::Test {
 protected:
  void SetUp() override { world.CreateScene("Test"); }
  hw::World world;
};

TEST_F(SubscribeWhileEnabled, FollowsEnableDisableAndTheObjectsActivity) {
  hw::GameObject* g = hw::GameObject::Create("L");
  auto* l = g->AddComponent<Listener>();
  EXPECT_EQ(l->log, (std::vector<std::string>{"ping", "enable"}));
  Signals::value.Raise(4);
  EXPECT_EQ(l->lastValue, 4);

  // Each row: a change, then whether a raise still reaches the listener.
  struct Step {
    const char* name;
    void (*apply)(hw::GameObject*, Listener*);
    bool reached;
  };
  const Step steps[] = {
      {"disabled", [](hw::GameObject*, Listener* x) { x->SetEnabled(false); }, false},
      {"enabled again", [](hw::GameObject*, Listener* x) { x->SetEnabled(true); }, true},
      {"object hidden", [](hw::GameObject* o, Listener*) { o->SetActive(false); }, false},
      {"script disabled while hidden", [](hw::GameObject*, Listener* x) { x->SetEnabled(false); }, false},
      {"object shown, script still off", [](hw::GameObject* o, Listener*) { o->SetActive(true); }, false},
      {"script on", [](hw::GameObject*, Listener* x) { x->SetEnabled(true); }, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.apply(g, l);
    int before = l->pings;
    Signals::ping.Raise();
    EXPECT_EQ(l->pings - before, s.reached ? 1 : 0) << "once, never twice";
  }
  EXPECT_EQ(Signals::ping.Count(), 1u);
  EXPECT_EQ(Signals::value.Count(), 1u);

  hw::GameObject::Destroy(g);
  world.Step(0.016);
  EXPECT_TRUE(Signals::ping.Empty()) << "destroyed: cut";
  EXPECT_TRUE(Signals::value.Empty());
}

TEST_F(SubscribeWhileEnabled, TheDisableHookStillHearsAndAnUnloadCutsEverything) {
  auto* l = hw::GameObject::Create("L")->AddComponent<Listener>();
  l->log.clear();
  l->SetEnabled(false);
  EXPECT_EQ(l->log, (std::vector<std::string>{"ping", "disable"}));
  l->SetEnabled(true);
  hw::GameObject::Create("M")->AddComponent<Listener>();
  EXPECT_EQ(Signals::ping.Count(), 2u);
  world.UnloadScene(*world.ActiveScene());
  EXPECT_TRUE(Signals::ping.Empty());
}

// Joined after OnEnable (from OnStart, say): connected at once.
struct LateListener : hw::Component {
  int pings = 0;
  void OnStart() override {
    SubscribeWhileEnabled(Signals::ping, [this] { ++pings; });
  }
};

TEST_F(SubscribeWhileEnabled, JoiningWhileEnabledConnectsAtOnce) {
  auto* l = hw::GameObject::Create("L")->AddComponent<LateListener>();
  world.Step(0.016);  // OnStart
  Signals::ping.Raise();
  EXPECT_EQ(l->pings, 1);
  hw::GameObject::Destroy(l->gameObject);
  world.Step(0.016);
  EXPECT_TRUE(Signals::ping.Empty());
}

// An event that is not a static and goes before the script (a button's event).
struct Source : hw::Component {
  hw::Event<> fired;
};
struct SourceListener : hw::Component {
  Source* source = nullptr;
  int calls = 0;
  void OnCreate() override {
    SubscribeWhileEnabled(source->fired, [this] { ++calls; });
  }
};

TEST_F(SubscribeWhileEnabled, AnEventThatGoesFirstLeavesNothingDangling) {
  auto* src = hw::GameObject::Create("Src")->AddComponent<Source>();
  hw::GameObject* lg = hw::GameObject::Create("L");
  lg->SetActive(false);
  auto* l = lg->AddComponent<SourceListener>();
  l->source = src;
  lg->SetActive(true);
  src->fired.Raise();
  EXPECT_EQ(l->calls, 1);
  hw::GameObject::Destroy(src->gameObject);
  world.Step(0.016);
  l->SetEnabled(false);  // cuts a connection whose event is gone
  l->SetEnabled(true);   // and joins again: the event is gone, so it must not be touched
  EXPECT_EQ(l->calls, 1);
  hw::GameObject::Destroy(lg);
  world.Step(0.016);
}

}  // namespace
