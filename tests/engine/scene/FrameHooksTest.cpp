// Per-frame hooks follow what a class overrides: a script that does nothing per frame (a mesh
// renderer, a collider) is never called, one that updates is called for that hook only.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/CountingNew.h"
#include "engine/physics/Collider.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"

namespace {

std::vector<std::string> gCalls;

struct Named : hw::Component {
  std::string id = "?";
  void Note(const char* hook) { gCalls.push_back(id + "." + hook); }
};

struct NoFrameHooks : Named {  // what a mesh renderer is
  void OnStart() override { Note("start"); }
};
struct UpdateOnly : Named {
  void OnUpdate() override { Note("update"); }
};
struct LateOnly : Named {
  void OnLateUpdate() override { Note("late"); }
};
struct FixedOnly : Named {
  void OnFixedUpdate() override { Note("fixed"); }
};
struct EveryHook : Named {
  void OnFixedUpdate() override { Note("fixed"); }
  void OnUpdate() override { Note("update"); }
  void OnLateUpdate() override { Note("late"); }
};
struct InheritsUpdate : UpdateOnly {};  // the override comes from its base
struct HidesUpdate : Named {
 private:
  void OnUpdate() override { Note("update"); }  // out of the registry's sight
};
struct NotRegistered : Named {  // test-only classes are not in the registry
  void OnUpdate() override { Note("update"); }
};

// Does what the test asks in its hooks.
struct Scripted : Named {
  std::function<void()> update, late;
  void OnUpdate() override {
    Note("update");
    if (update) update();
  }
  void OnLateUpdate() override {
    Note("late");
    if (late) late();
  }
};

HW_COMPONENT(NoFrameHooks) {}
HW_COMPONENT(UpdateOnly) {}
HW_COMPONENT(LateOnly) {}
HW_COMPONENT(FixedOnly) {}
HW_COMPONENT(EveryHook) {}
HW_COMPONENT(InheritsUpdate) {}
HW_COMPONENT(HidesUpdate) {}
HW_COMPONENT(Scripted) {}

class FrameHooks : public ::testing::Test {
 public:
  void SetUp() override {
    gCalls.clear();
    world.CreateScene("Test");
    hw::Time::fixedDeltaTime = 1.0f / 60.0f;
  }
  template <class T> T* Make(const char* id) {
    auto* c = hw::GameObject::Create(id)->AddComponent<T>();
    c->id = id;
    return c;
  }
  size_t Counts(hw::FrameHook h) const { return world.HookCount(h); }
  hw::World world;
};

TEST_F(FrameHooks, AScriptIsCalledAndListedOnlyForTheHooksItsClassOverrides) {
  using H = hw::FrameHook;
  struct Case {
    const char* id;
    std::function<void(FrameHooks&)> make;
    std::vector<std::string> calls;  // one frame with one physics step
    bool fixed, update, late;        // in that hook's list
  };
  const std::vector<Case> cases = {
      {"none", [](FrameHooks& f) { f.Make<NoFrameHooks>("none"); }, {"none.start"}, false, false, false},
      {"update", [](FrameHooks& f) { f.Make<UpdateOnly>("update"); }, {"update.update"}, false, true, false},
      {"late", [](FrameHooks& f) { f.Make<LateOnly>("late"); }, {"late.late"}, false, false, true},
      {"fixed", [](FrameHooks& f) { f.Make<FixedOnly>("fixed"); }, {"fixed.fixed"}, true, false, false},
      {"every", [](FrameHooks& f) { f.Make<EveryHook>("every"); }, {"every.fixed", "every.update", "every.late"},
       true, true, true},
      {"inherits", [](FrameHooks& f) { f.Make<InheritsUpdate>("inherits"); }, {"inherits.update"}, false, true, false},
      {"hides", [](FrameHooks& f) { f.Make<HidesUpdate>("hides"); }, {"hides.update"}, false, true, false},
      // Not known, so listed everywhere: it must still be called.
      {"unknown", [](FrameHooks& f) { f.Make<NotRegistered>("unknown"); }, {"unknown.update"}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const size_t fixed = Counts(H::FixedUpdate), update = Counts(H::Update), late = Counts(H::LateUpdate);
    c.make(*this);
    EXPECT_EQ(Counts(H::FixedUpdate), fixed + c.fixed);
    EXPECT_EQ(Counts(H::Update), update + c.update);
    EXPECT_EQ(Counts(H::LateUpdate), late + c.late);
    gCalls.clear();
    world.Step(1.0 / 60.0);
    // Earlier cases' scripts are still there; pick this one's calls.
    std::vector<std::string> mine;
    for (auto& s : gCalls)
      if (s.starts_with(std::string(c.id) + ".")) mine.push_back(s);
    EXPECT_EQ(mine, c.calls);
  }
  // Only the seven that do something per frame count as scripts.
  EXPECT_EQ(world.ScriptCount(), cases.size() - 1);
}

TEST_F(FrameHooks, TheTownsBulkOfRenderersAndCollidersCostsNothingPerFrame) {
  // Most of a town's components are these; none of them may join a per-frame list.
  EXPECT_EQ(hw::FrameHooksOf<hw::MeshRenderer>(), 0);
  EXPECT_EQ(hw::FrameHooksOf<hw::BoxCollider>(), 0);
  EXPECT_EQ(hw::FrameHooksOf<hw::Light>(), 0);
  for (int i = 0; i < 100; ++i) Make<NoFrameHooks>("prop");
  world.Step(1.0 / 60.0);
  EXPECT_EQ(world.ScriptCount(), 0u);
  EXPECT_EQ(Counts(hw::FrameHook::Update), 0u);
}

TEST_F(FrameHooks, EnablingAndDisablingDuringAPassKeepsEachListInOrder) {
  auto* a = Make<Scripted>("a");
  auto* b = Make<Scripted>("b");
  auto* c = Make<Scripted>("c");
  auto* d = Make<Scripted>("d");
  world.Step(1.0 / 60.0);  // all started
  c->SetEnabled(false);
  // a: b goes before its turn, c comes back (it joins at the end: from the next pass on), and
  // a itself leaves, which must not make the pass skip d.
  a->update = [&] {
    b->SetEnabled(false);
    c->SetEnabled(true);
    a->SetEnabled(false);
  };
  gCalls.clear();
  world.Step(1.0 / 60.0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a.update", "d.update", "d.late", "c.late"}));
  a->update = nullptr;
  a->SetEnabled(true);
  b->SetEnabled(true);
  gCalls.clear();
  world.Step(1.0 / 60.0);
  // The order the scripts came back in.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"d.update", "c.update", "a.update", "b.update", "d.late", "c.late",
                                              "a.late", "b.late"}));
  // Destroyed in a late update: out of every list at the end of the frame, never called again.
  d->late = [&] { hw::GameObject::Destroy(b->gameObject); };
  world.Step(1.0 / 60.0);
  d->late = nullptr;
  gCalls.clear();
  world.Step(1.0 / 60.0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"d.update", "c.update", "a.update", "d.late", "c.late", "a.late"}));
  EXPECT_EQ(world.ScriptCount(), 3u);
}

TEST_F(FrameHooks, FramesAndTogglingScriptsAllocateNothingOnceWarm) {
  if (!hw::test::kCountingNew) GTEST_SKIP() << "allocations are not counted under the sanitizer";
  std::vector<Scripted*> scripts;
  for (int i = 0; i < 50; ++i) scripts.push_back(Make<Scripted>("s"));
  for (int i = 0; i < 50; ++i) Make<NoFrameHooks>("prop");
  // A script that switches another off and on each frame, as a door's trigger might.
  scripts[0]->update = [&] {
    scripts[10]->SetEnabled(false);
    scripts[10]->SetEnabled(true);
  };
  for (int i = 0; i < 5; ++i) world.Step(1.0 / 60.0);
  gCalls.clear();
  gCalls.reserve(10000);
  const long before = hw::test::Allocations();
  for (int i = 0; i < 60; ++i) world.Step(1.0 / 60.0);
  EXPECT_EQ(hw::test::Allocations(), before);
  EXPECT_EQ(world.ScriptCount(), 50u);
}

}  // namespace
