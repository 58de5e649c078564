/*
 * Drives coroutine tasks and delayed calls through a real World, one Step per frame, and checks in
 * which frame each resumes or stops. A task runs inside StartTask up to its first wait; later
 * steps of the world carry it on. Tasks belong to the component that started them, so stopping,
 * deactivating or destroying that owner ends them. Time settings are global: the fixture sets the
 * physics step before each test, and a test that changes the time scale has to restore it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"

namespace {

// Counter never ends by itself and adds one tick per frame after the one it starts in, so ticks
// tells how many frames it stayed alive.
struct Owner : hw::Component {
  std::vector<std::string> log;
  int ticks = 0;
  hw::Task Counter() {
    while (true) {
      co_await hw::NextFrame();
      ++ticks;
    }
  }
  void Ping() { log.push_back("ping@" + std::to_string(hw::Time::frameCount)); }
};
// These strings are the names that StartTask("Counter") and Invoke("Ping") go by.
HW_COMPONENT(Owner) { t.Method("Ping", &Owner::Ping).TaskMethod("Counter", &Owner::Counter); }

class Tasks : public ::testing::Test {
 protected:
  void SetUp() override {
    world.CreateScene("T");
    owner = hw::GameObject::Create("o")->AddComponent<Owner>();
    hw::Time::fixedDeltaTime = 0.02f;
  }
  void Frames(int n, double dt = 0.01) {
    for (int i = 0; i < n; ++i) world.Step(dt);
  }
  hw::World world;
  Owner* owner = nullptr;
};

TEST_F(Tasks, StartRunsToTheFirstWait) {
  int step = 0;
  // State goes in as parameters, not captures. Parameters are copied into the coroutine frame,
  // while captures live in the lambda object, a temporary that is gone once this statement ends.
  // The reference itself stays good because step outlives the task.
  auto h = owner->StartTask([](int& s) -> hw::Task {
    s = 1;
    co_await hw::NextFrame();
    s = 2;
  }(step));
  EXPECT_EQ(step, 1);
  EXPECT_TRUE(h.Running());
  Frames(1);
  EXPECT_EQ(step, 2);
  EXPECT_FALSE(h.Running());
}

// Frame numbers at which each kind of wait resumes, starting from frame 0 (10 ms frames).
TEST(TaskWaits, EachWaitResumesWhenItShould) {
  struct Case {
    const char* name;
    // A factory, so that the wait is made inside the task, in the world of its own case, when the
    // co_await is reached.
    std::function<hw::WaitAwaiter()> wait;
    uint64_t frame;  // frame counter when resumed
  };
  bool flag = false;
  std::vector<Case> cases = {
      {"next frame", [] { return hw::NextFrame(); }, 1},
      {"end of frame", [] { return hw::EndOfFrame(); }, 1},
      {"physics step", [] { return hw::NextPhysicsStep(); }, 2},  // the first 20 ms step comes in frame 2
      {"seconds", [] { return hw::Seconds(0.045); }, 5},
      {"real seconds", [] { return hw::RealSeconds(0.045); }, 5},
      {"until", [&] { return hw::Until([&] { return flag; }); }, 3},
      {"while", [&] { return hw::While([&] { return !flag; }); }, 3},
  };
  for (auto& c : cases) {
    hw::World w;
    w.CreateScene("T");
    hw::Time::fixedDeltaTime = 0.02f;
    auto* o = hw::GameObject::Create("o")->AddComponent<Owner>();
    flag = false;
    // 999 stands for "not resumed yet". The loop below gives up after 8 frames, so a wait that
    // never ends fails instead of hanging.
    uint64_t resumed = 999;
    o->StartTask([](std::function<hw::WaitAwaiter()> wait, uint64_t& r) -> hw::Task {
      co_await wait();
      r = hw::Time::frameCount;
    }(c.wait, resumed));
    for (int i = 1; i <= 8 && resumed == 999; ++i) {
      // Set before the third step, so both condition waits must notice it within that same frame.
      // The 45 ms waits are not over at 40 ms, in frame 4, and end at 50 ms, in frame 5.
      if (i == 3) flag = true;
      w.Step(0.01);
    }
    EXPECT_EQ(resumed, c.frame) << c.name;
  }
}

TEST_F(Tasks, ConditionAlreadyMetContinuesAtOnce) {
  bool done = false;
  owner->StartTask([](bool& d) -> hw::Task {
    co_await hw::Until([] { return true; });
    d = true;
  }(done));
  // No frame has run: a condition that already holds does not suspend the task at all.
  EXPECT_TRUE(done);
}

TEST_F(Tasks, NestedTasksAndWaitingForAnother) {
  std::vector<std::string> order;
  auto inner = [](std::vector<std::string>& o) -> hw::Task {
    o.push_back("inner start");
    co_await hw::NextFrame();
    o.push_back("inner end");
  };
  owner->StartTask([](std::vector<std::string>& o, auto mk) -> hw::Task {
    // The inner task starts as soon as it is awaited, and the outer one goes on only after its
    // end. The maker is taken by value so that it lives in the outer frame.
    co_await mk(o);
    o.push_back("outer after inner");
  }(order, inner));
  auto other = owner->StartTask([]() -> hw::Task { co_await hw::Seconds(0.03); }());
  owner->StartTask([](std::vector<std::string>& o, hw::TaskHandle h) -> hw::Task {
    co_await hw::WaitFor(h);
    o.push_back("other finished");
  }(order, other));
  Frames(6);
  EXPECT_EQ(order, (std::vector<std::string>{"inner start", "inner end", "outer after inner", "other finished"}));
}

TEST_F(Tasks, StopByHandleNameAndOwner) {
  // The ticks add up over the three parts: 2 before the stop by handle, 1 more before the stop by
  // name, then 1 from each of two tasks, 5 in all.
  auto h = owner->StartTask(owner->Counter(), "Counter");
  Frames(2);
  EXPECT_EQ(owner->ticks, 2);
  owner->StopTask(h);
  Frames(2);
  EXPECT_EQ(owner->ticks, 2);

  owner->StartTask("Counter");  // by registered name
  Frames(1);
  owner->StopTask("Counter");
  Frames(2);
  EXPECT_EQ(owner->ticks, 3);

  owner->StartTask(owner->Counter(), "a");
  owner->StartTask(owner->Counter(), "b");
  Frames(1);
  owner->StopAllTasks();
  Frames(2);
  EXPECT_EQ(owner->ticks, 5);
  EXPECT_EQ(world.Tasks().TaskCount(), 0u);
}

TEST_F(Tasks, TaskStoppingItselfEndsCleanly) {
  int after = 0;
  owner->StartTask([](Owner* o, int& a) -> hw::Task {
    co_await hw::NextFrame();
    // The task is running when it is stopped, so it cannot be torn down on the spot. It goes on to
    // its next wait and is never resumed: the first increment counts, the second does not.
    o->StopTask("self");
    ++a;  // the current step still finishes
    co_await hw::NextFrame();
    ++a;
  }(owner, after), "self");
  Frames(3);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(world.Tasks().TaskCount(), 0u);
}

TEST_F(Tasks, DeactivatingTheObjectStopsTasksDisablingTheScriptDoesNot) {
  owner->StartTask(owner->Counter());
  owner->SetEnabled(false);
  Frames(2);
  EXPECT_EQ(owner->ticks, 2);
  owner->gameObject->SetActive(false);
  Frames(2);
  EXPECT_EQ(owner->ticks, 2);
  // Activating the object again does not bring the stopped task back, so ticks stays at 2.
  owner->gameObject->SetActive(true);
  Frames(2);
  EXPECT_EQ(owner->ticks, 2);
  // An inactive object cannot start one.
  owner->gameObject->SetActive(false);
  hw::SetLogToStderr(false);
  EXPECT_FALSE(owner->StartTask(owner->Counter()).Valid());
  hw::SetLogToStderr(true);
}

TEST_F(Tasks, TasksDieWithTheirOwner) {
  owner->StartTask(owner->Counter());
  hw::GameObject::Destroy(owner->gameObject);
  Frames(1);
  // Checked after a full frame, so the test does not require the tasks to be gone as soon as
  // Destroy returns.
  EXPECT_EQ(world.Tasks().TaskCount(), 0u);
}

TEST_F(Tasks, AnExceptionStopsOnlyThatTask) {
  hw::SetLogToStderr(false);
  auto bad = owner->StartTask([]() -> hw::Task {
    co_await hw::NextFrame();
    // Thrown in frame 1, while the world is stepping. It must not leave Step, and the counter
    // started after this task still gets its tick in all three frames.
    throw std::runtime_error("boom");
  }());
  owner->StartTask(owner->Counter());
  Frames(3);
  hw::SetLogToStderr(true);
  EXPECT_FALSE(bad.Running());
  EXPECT_EQ(owner->ticks, 3);
}

TEST_F(Tasks, DelayedCallsOnceRepeatingAndCancelled) {
  owner->Invoke("Ping", 0.025);           // frame 3 (30 ms)
  owner->InvokeRepeating("Ping", 0.005, 0.03);  // due 5, 35, 65 ms: frames 1, 4, 7
  EXPECT_TRUE(owner->IsInvoking("Ping"));
  Frames(9);
  EXPECT_EQ(owner->log, (std::vector<std::string>{"ping@1", "ping@3", "ping@4", "ping@7"}));
  owner->CancelInvoke("Ping");
  EXPECT_FALSE(owner->IsInvoking("Ping"));
  Frames(10);
  EXPECT_EQ(owner->log.size(), 4u);
  // Scaled time: paused calls wait.
  owner->Invoke("Ping", 0.01);
  // Five paused frames add nothing to the 10 ms delay. The scale is global and must go back to 1,
  // or scaled waits in later tests would never end.
  hw::Time::timeScale = 0;
  Frames(5);
  EXPECT_EQ(owner->log.size(), 4u);
  hw::Time::timeScale = 1;
  Frames(2);
  EXPECT_EQ(owner->log.size(), 5u);
}

}  // namespace

namespace {

TEST_F(Tasks, DelayedCallsMadeByADelayedCallRunLaterAndLeaveItIntact) {
  std::vector<std::string> got;
  // Being on the heap, this capture would be freed memory if the running call were moved or
  // destroyed under itself.
  std::string tag(64, 'x');  // a capture too big to be stored inline
  owner->InvokeCall(
      "spawner", 0.0f,
      [&, tag] {
        // A hundred additions make the list of calls grow while one of its entries runs. Even with
        // zero delay, the children wait for the next frame: "xxx" alone after the first, 101
        // entries after the second.
        for (int i = 0; i < 100; ++i) owner->InvokeCall("child", 0.0f, [&got] { got.push_back("child"); });
        owner->CancelInvoke("spawner");  // cancelling itself mid-call is fine
        // Reads the capture last, after both the growth and the cancelling, so damage from either
        // would show.
        got.push_back(tag.substr(0, 3));
      },
      0.01f);
  Frames(1);
  EXPECT_EQ(got, (std::vector<std::string>{"xxx"}));
  Frames(1);
  EXPECT_EQ(got.size(), 101u);
  EXPECT_FALSE(owner->IsInvoking("spawner"));
  EXPECT_FALSE(owner->IsInvoking("child"));
}

}  // namespace

namespace {

// Starts a follow-up task when the task holding it ends, as a clean-up guard might.
struct FollowUp {
  Owner* owner;
  int* started;
  // Runs when the coroutine frame is destroyed, which puts a StartTask call in the middle of
  // stopping tasks. The check is needed because an inactive object cannot start one. The follow-up
  // holds no guard of its own, so the chain ends there.
  ~FollowUp() {
    if (owner->gameObject->ActiveInHierarchy()) {
      ++*started;
      owner->StartTask([](int* s) -> hw::Task {
        co_await hw::NextFrame();
        ++*s;
      }(started));
    }
  }
};

TEST_F(Tasks, ATaskEndingWhileTasksAreStoppedMayStartAnother) {
  int started = 0;
  // 16 tasks fill the list to its capacity, so the first follow-up makes it grow mid-stop.
  for (int i = 0; i < 16; ++i)
    owner->StartTask([](Owner* o, int* s) -> hw::Task {
      // StartTask runs as far as the first wait, so the guard already exists when the tasks are
      // stopped.
      FollowUp guard{o, s};
      while (true) co_await hw::NextFrame();
    }(owner, &started));
  owner->StopAllTasks();
  // The 16 follow-ups must survive the stop that caused them: each adds one more after its wait,
  // which makes 32.
  EXPECT_EQ(started, 16);
  Frames(2);
  EXPECT_EQ(started, 32);
  EXPECT_EQ(world.Tasks().TaskCount(), 0u);
}

}  // namespace
