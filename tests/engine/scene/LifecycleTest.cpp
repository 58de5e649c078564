// The host order of hooks: creation, enabling, start, physics, modules by phase, per frame,
// tasks, after frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"
#include "engine/ui/UISystem.h"

namespace {

// Steps a World by hand and compares the order in which hooks ran with the order expected.
// Components and modules append "name.hook" to this one log, and tasks and delayed calls append
// plain words, so their interleaving shows up in a single list. The log outlives each test's
// world, so the fixture empties it first; tests empty it again to look at one frame alone.
std::vector<std::string> gLog;

// Logs its lifetime hooks as well as its per-frame ones, so a missing entry means that the world
// did not call that hook. The id tells several probes apart.
struct Probe : hw::Component {
  std::string id;
  explicit Probe(std::string i = "p") : id(std::move(i)) {}
  void Note(const char* what) { gLog.push_back(id + "." + what); }
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnDisable() override { Note("disable"); }
  void OnStart() override { Note("start"); }
  void OnFixedUpdate() override { Note("fixed"); }
  void OnUpdate() override { Note("update"); }
  void OnLateUpdate() override { Note("late"); }
  void OnDestroyed() override { Note("destroyed"); }
};

// Spawns a child probe during its first update, or its first physics step (as a trigger
// callback might).
struct Spawner : Probe {
  using Probe::Probe;
  // Picks the hook that spawns. A test sets it after AddComponent and before the first Step.
  bool inPhysicsStep = false;
  bool spawned = false;
  // The flag is set before the child is made, and the child is a plain Probe, so spawning happens
  // once and does not cascade.
  void SpawnOnce() {
    if (spawned) return;
    spawned = true;
    hw::GameObject::Create("child")->AddComponent<Probe>("c");
  }
  // The base hook logs first, so "s.update" stands ahead of the child's "c.create" in the log.
  void OnUpdate() override {
    Probe::OnUpdate();
    if (!inPhysicsStep) SpawnOnce();
  }
  void OnFixedUpdate() override {
    Probe::OnFixedUpdate();
    if (inPhysicsStep) SpawnOnce();
  }
};

// Logs each of its hooks as "<name>.<hook>".
struct Recorder : hw::EngineModule {
  Recorder(std::string n, hw::ModulePhase p) : name(std::move(n)), phase(p) {}
  const char* Name() const override { return name.c_str(); }
  hw::ModulePhase Phase() const override { return phase; }
  void FixedStep(float) override { gLog.push_back(name + ".step"); }
  // Logs before running the callback, so whatever the callback causes comes later in the log. An
  // empty callback is skipped.
  void BeforeUpdate() override {
    gLog.push_back(name + ".before");
    if (onBefore) onBefore();
  }
  void LateFrame() override { gLog.push_back(name + ".lateframe"); }
  std::string name;
  hw::ModulePhase phase;
  std::function<void()> onBefore;
};

class Lifecycle : public ::testing::Test {
 protected:
  // fixedDeltaTime is static and some tests set it to 0.02, so it is put back here. timeScale is
  // not: a test that changes it restores it itself.
  void SetUp() override {
    gLog.clear();
    world.CreateScene("Test");
    hw::Time::fixedDeltaTime = 1.0f / 60.0f;
  }
  hw::World world;
};

TEST_F(Lifecycle, HostOrderWithinAFrame) {
  // Added out of order: they run by phase, and two of one phase in the order they came.
  using P = hw::ModulePhase;
  world.AddModule<Recorder>("render", P::Render);
  world.AddModule<Recorder>("loading", P::Loading);
  world.AddModule<Recorder>("physics", P::Physics);
  world.AddModule<Recorder>("audio", P::Audio);
  world.AddModule<Recorder>("anim", P::Animation);
  world.AddModule<Recorder>("ui", P::UI);
  world.AddModule<Recorder>("nav", P::Navigation);
  world.AddModule<Recorder>("physics2", P::Physics);
  auto* g = hw::GameObject::Create("a");
  auto* p = g->AddComponent<Probe>("a");
  EXPECT_EQ(gLog, (std::vector<std::string>{"a.create", "a.enable"}));
  gLog.clear();
  // Waits for two frames, but the test steps only one, so "task" is expected once.
  p->StartTask([]() -> hw::Task {
    for (int i = 0; i < 2; ++i) {
      co_await hw::NextFrame();
      gLog.push_back("task");
    }
  }());
  // Crosses two resume points in one frame: after the modules' physics step, then after their late
  // frame.
  p->StartTask([]() -> hw::Task {
    co_await hw::NextPhysicsStep();
    gLog.push_back("stepTask");
    co_await hw::EndOfFrame();
    gLog.push_back("endTask");
  }());
  // A delay of zero does not mean at once: the call still waits for the frame and runs after the
  // updates and the resumed task.
  p->InvokeCall("call", 0.0f, [] { gLog.push_back("call"); });
  world.Step(1.0 / 60.0);
  const std::vector<std::string> modules = {"physics", "physics2", "nav", "anim", "ui", "render", "audio", "loading"};
  auto each = [&modules](const char* hook) {
    std::vector<std::string> v;
    for (auto& m : modules) v.push_back(m + "." + hook);
    return v;
  };
  // Built in the order of the frame: start, scripts' physics hook, modules' step, tasks waiting on
  // physics, modules' before-update, script updates, tasks, delayed calls, late updates, modules'
  // late frame, end-of-frame tasks.
  std::vector<std::string> want = {"a.start", "a.fixed"};
  for (auto& x : each("step")) want.push_back(x);
  want.push_back("stepTask");
  for (auto& x : each("before")) want.push_back(x);
  for (auto& x : {"a.update", "task", "call", "a.late"}) want.push_back(x);
  for (auto& x : each("lateframe")) want.push_back(x);
  want.push_back("endTask");
  EXPECT_EQ(gLog, want);
  std::vector<std::string> order;
  for (auto& m : world.Modules()) order.push_back(m->Name());
  EXPECT_EQ(order, modules);
}

TEST_F(Lifecycle, AModuleAddedWhileTheModulesRunJoinsItsPhaseAfterThatPass) {
  // As a UI callback making the first sound source adds the audio module.
  struct Late : Recorder {
    using Recorder::Recorder;
  };
  using P = hw::ModulePhase;
  // This one is a plain Recorder, so the lookup by the type Late below cannot find it.
  auto* ui = world.AddModule<Recorder>("ui", P::UI);
  Late* late = nullptr;
  // Runs in every frame's before-update pass; the check on late keeps the second frame from adding
  // the modules again. The captured locals outlive both Step calls.
  ui->onBefore = [&] {
    if (late) return;
    world.AddModule<Late>("physics", P::Physics);
    late = world.AddModule<Late>("audio", P::Audio);
    EXPECT_EQ(world.GetModule<Late>()->name, "physics");  // found at once
  };
  world.Step(1.0 / 60.0);
  // Not in the pass that added them; in their phase from the next pass on.
  EXPECT_EQ(gLog, (std::vector<std::string>{"ui.step", "ui.before", "physics.lateframe", "ui.lateframe", "audio.lateframe"}));
  gLog.clear();
  world.Step(1.0 / 60.0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"physics.step", "ui.step", "audio.step", "physics.before", "ui.before",
                                            "audio.before", "physics.lateframe", "ui.lateframe", "audio.lateframe"}));
}

TEST_F(Lifecycle, TheEnginesModulesTakeTheirPhasesHoweverLateTheyCome) {
  // Background loading and audio add themselves when first used; the app adds the rest.
  EXPECT_TRUE(hw::SceneManager::LoadSceneAsync("..")->isDone);  // refused at once, module made
  hw::Audio::EnsureModule();
  // From here on the modules are added in the reverse of their phases, so the order expected below
  // cannot come from the order of adding.
  world.AddModule<hw::UISystem>();
  world.AddModule<hw::NavigationWorld>();
  world.AddModule<hw::PhysicsWorld>();
  std::vector<std::string> order;
  for (auto& m : world.Modules()) order.push_back(m->Name());
  EXPECT_EQ(order, (std::vector<std::string>{"Physics", "Navigation", "UI", "Audio", "AsyncSceneLoad"}));
}

TEST_F(Lifecycle, ObjectCreatedDuringAFrameStartsNextFrame) {
  hw::GameObject::Create("s")->AddComponent<Spawner>("s");
  world.Step(1.0 / 60.0);
  // The child is created and enabled at once, but starts and updates only next frame.
  EXPECT_EQ(gLog, (std::vector<std::string>{"s.create", "s.enable", "s.start", "s.fixed", "s.update", "c.create",
                                            "c.enable", "s.late"}));
  gLog.clear();
  world.Step(1.0 / 60.0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"c.start", "s.fixed", "c.fixed", "s.update", "c.update", "s.late",
                                            "c.late"}));
}

// Starts are run again between the physics steps and the updates, which is why "c.start" comes
// before "s.update". The child has no "c.fixed": it was made during the frame's only step.
TEST_F(Lifecycle, ObjectCreatedInAPhysicsStepStartsBeforeThatFramesUpdate) {
  hw::GameObject::Create("s")->AddComponent<Spawner>("s")->inPhysicsStep = true;
  world.Step(1.0 / 60.0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"s.create", "s.enable", "s.start", "s.fixed", "c.create", "c.enable",
                                            "c.start", "s.update", "c.update", "s.late", "c.late"}));
}

// Creation is put off while a parent is inactive, though the child itself was never switched off.
// Hiding the parent later logs only a disable; the component is not destroyed.
TEST_F(Lifecycle, InactiveObjectIsCreatedOnlyWhenActivated) {
  auto* parent = hw::GameObject::Create("parent");
  parent->SetActive(false);
  auto* child = hw::GameObject::Create("child", parent->transform);
  child->AddComponent<Probe>("c");
  EXPECT_TRUE(gLog.empty());
  EXPECT_FALSE(child->ActiveInHierarchy());
  parent->SetActive(true);
  EXPECT_EQ(gLog, (std::vector<std::string>{"c.create", "c.enable"}));
  gLog.clear();
  parent->SetActive(false);
  EXPECT_EQ(gLog, (std::vector<std::string>{"c.disable"}));
}

TEST_F(Lifecycle, DisabledScriptGetsNoFrameHooksButStartsWhenEnabled) {
  auto* g = hw::GameObject::Create("a");
  auto* p = g->AddComponent<Probe>("a");
  p->SetEnabled(false);
  // Drops the create, enable and disable already logged. Create does not come again below, but the
  // start that was held back does arrive.
  gLog.clear();
  world.Step(1.0 / 60.0);
  EXPECT_TRUE(gLog.empty());
  p->SetEnabled(true);
  world.Step(1.0 / 60.0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"a.enable", "a.start", "a.fixed", "a.update", "a.late"}));
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
  auto* g = hw::GameObject::Create("a");
  g->AddComponent<Probe>("a");
  auto* kid = hw::GameObject::Create("k", g->transform);
  kid->AddComponent<Probe>("k");
  // Uses up the first frame, so that no start hooks mix with the teardown checked below.
  world.Step(1.0 / 60.0);
  gLog.clear();
  hw::GameObject::Destroy(g);
  EXPECT_NE(hw::GameObject::FindByPath("a/k"), nullptr);  // still there this frame
  world.Step(1.0 / 60.0);
  EXPECT_EQ(hw::GameObject::FindByPath("a"), nullptr);
  // The doomed objects still get a whole frame of hooks. Then the child goes before its parent,
  // and each is disabled before it is destroyed.
  EXPECT_EQ(gLog, (std::vector<std::string>{"a.fixed", "k.fixed", "a.update", "k.update", "a.late", "k.late",
                                            "k.disable", "k.destroyed", "a.disable", "a.destroyed"}));
  gLog.clear();
  world.Step(1.0 / 60.0);
  EXPECT_TRUE(gLog.empty());
}

TEST_F(Lifecycle, PhysicsStepsFollowTheAccumulator) {
  hw::Time::fixedDeltaTime = 0.02f;
  auto* p = hw::GameObject::Create("a")->AddComponent<Probe>("a");
  (void)p;
  auto count = [] { return std::count(gLog.begin(), gLog.end(), "a.fixed"); };
  world.Step(0.01);  // 0.01 banked
  EXPECT_EQ(count(), 0);
  world.Step(0.03);  // 0.04 -> two steps
  EXPECT_EQ(count(), 2);
  gLog.clear();
  world.Step(5.0);  // capped by the maximum delta, then by the step cap
  EXPECT_LE(count(), hw::Time::maxPhysicsStepsPerFrame);
}

TEST_F(Lifecycle, ALongFrameRunsAtMostTheCapOfStepsAndDropsTheRest) {
  hw::Time::fixedDeltaTime = 0.02f;
  hw::GameObject::Create("a")->AddComponent<Probe>("a");
  auto count = [] { return std::count(gLog.begin(), gLog.end(), "a.fixed"); };
  // Gets the start over with and banks only 0.001 s, less than one step.
  world.Step(0.001);
  gLog.clear();
  world.Step(5.0);  // capped to maximumDeltaTime (1/3 s), still more than the step cap
  EXPECT_EQ(count(), hw::Time::maxPhysicsStepsPerFrame);
  // Scripts see the capped delta, not the 5 seconds passed in.
  EXPECT_NEAR(hw::Time::deltaTime, hw::Time::maximumDeltaTime, 1e-6);
  gLog.clear();
  world.Step(0.0);  // the surplus was dropped: at most one step is left banked
  EXPECT_LE(count(), 1);
  gLog.clear();
  // Time scale 2: a 20 ms frame is 40 ms of game time, two physics steps.
  hw::Time::timeScale = 2.0f;
  // Runs off any whole step still banked, so that the next count comes from the 0.02 s frame.
  world.Step(0.0);
  gLog.clear();
  world.Step(0.02);
  EXPECT_EQ(count(), 2);
  EXPECT_NEAR(hw::Time::deltaTime, 0.04, 1e-6);
  EXPECT_NEAR(hw::Time::unscaledDeltaTime, 0.02, 1e-6);
  hw::Time::timeScale = 1.0f;
}

TEST_F(Lifecycle, TimeScaleZeroPausesScaledTimeButNotFrames) {
  auto* p = hw::GameObject::Create("a")->AddComponent<Probe>("a");
  bool woke = false;
  // The flag is passed as a parameter because the coroutine keeps its parameters, while a capture
  // would live in the lambda object, which is gone after this statement.
  p->StartTask([](bool& w) -> hw::Task {
    co_await hw::Seconds(0.1);
    w = true;
  }(woke));
  hw::Time::timeScale = 0.0f;
  gLog.clear();
  for (int i = 0; i < 30; ++i) world.Step(1.0 / 60.0);
  EXPECT_FALSE(woke);
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "a.fixed"), 0);
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "a.update"), 30);
  EXPECT_DOUBLE_EQ(hw::Time::time, 0.0);
  // Thirty frames of 1/60 s make 0.5 s of unscaled time, while scaled time has not moved.
  EXPECT_GT(hw::Time::unscaledTime, 0.4);
  hw::Time::timeScale = 1.0f;
  // Eight frames are about 0.133 s, enough for the 0.1 s wait, which made no progress during the
  // pause.
  for (int i = 0; i < 8; ++i) world.Step(1.0 / 60.0);
  EXPECT_TRUE(woke);
}

}  // namespace
