// Work posted from other threads runs on the main loop, at the start of the next frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/tasks/MainThreadQueue.h"

namespace {

// Records, in its update, how many posted functions had run by then.
struct UpdateProbe : hw::Component {
  // Must be set before the first frame, since OnUpdate reads through it unchecked.
  const std::vector<int>* ran = nullptr;
  std::vector<size_t> seenAtUpdate;
  void OnUpdate() override { seenAtUpdate.push_back(ran->size()); }
};

TEST(MainThreadQueue, PostsFromWorkersRunInOrderOnTheMainThreadBeforeTheNextFramesScripts) {
  hw::World world;
  world.CreateScene("Test");
  std::vector<int> ran;
  std::vector<std::thread::id> threads;
  auto* probe = hw::GameObject::Create("Probe")->AddComponent<UpdateProbe>();
  probe->ran = &ran;
  // This frame, with nothing posted, makes entry 0 of seenAtUpdate, so entry 1 belongs to the
  // frame under test.
  world.Step(0.02);

  const std::thread::id main = std::this_thread::get_id();
  std::thread worker([&] {
    EXPECT_FALSE(hw::MainThreadQueue::IsMainThread());
    // Each function copies i because it runs long after the loop has moved on.
    for (int i = 0; i < 3; ++i)
      hw::MainThreadQueue::Post([&ran, &threads, i] {
        ran.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
  });
  // Joining before the step makes the pending count exact and shows that posting alone runs
  // nothing.
  worker.join();
  EXPECT_TRUE(hw::MainThreadQueue::IsMainThread());
  EXPECT_TRUE(ran.empty()) << "nothing runs on the worker or before the next frame";
  EXPECT_EQ(hw::MainThreadQueue::Pending(), 3u);

  world.Step(0.02);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  for (auto id : threads) EXPECT_EQ(id, main);
  ASSERT_EQ(probe->seenAtUpdate.size(), 2u);
  EXPECT_EQ(probe->seenAtUpdate[1], 3u) << "posted work runs before the frame's scripts";
  EXPECT_EQ(hw::MainThreadQueue::Pending(), 0u);
}

TEST(MainThreadQueue, APostMadeWhileTheQueueRunsWaitsForTheFrameAfter) {
  hw::World world;
  world.CreateScene("Test");
  int first = 0, second = 0;
  hw::MainThreadQueue::Post([&] {
    ++first;
    // A queue drained until empty would run this in the same frame, and a function that posts
    // itself again would never let the frame go on.
    hw::MainThreadQueue::Post([&] { ++second; });
  });
  world.Step(0.02);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  world.Step(0.02);
  EXPECT_EQ(second, 1);
  world.Step(0.02);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST(MainThreadQueue, WorkLeftWhenTheWorldEndsIsDroppedUnrun) {
  int ran = 0;
  {
    // The scope ends this world before a frame can run the post. The queue is reached through
    // static calls, so leftovers could otherwise leak into the next world.
    hw::World world;
    world.CreateScene("Test");
    hw::MainThreadQueue::Post([&] { ++ran; });
  }
  hw::World next;
  next.CreateScene("Test");
  next.Step(0.02);
  EXPECT_EQ(ran, 0);
}

TEST(MainThreadQueue, InLockstepAFrameTakesWhatWorkUnderWayPosts) {
  hw::World world;
  world.CreateScene("Test");
  hw::MainThreadQueue::SetLockstep(true);
  int ran = 0;
  for (int round = 0; round < 20; ++round) {
    hw::MainThreadQueue::BeginWork();  // announced before the worker even starts
    std::thread worker([&ran] {
      // The delay makes the post likely to come after the frame has begun, so the frame has to
      // wait for it.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      hw::MainThreadQueue::Post([&ran] { ++ran; });
      // Must follow the post: ending the work first would let the waiting frame go on without it.
      hw::MainThreadQueue::EndWork();
    });
    world.Step(0.02);
    EXPECT_EQ(ran, round + 1) << "the very next frame, every time";
    worker.join();
  }
  hw::MainThreadQueue::SetLockstep(false);
  // Out of lockstep the frame does not wait.
  hw::MainThreadQueue::BeginWork();
  // A frame that waited here would hang, as the matching EndWork comes later on this same thread.
  world.Step(0.02);
  hw::MainThreadQueue::EndWork();
  EXPECT_EQ(ran, 20);
}

TEST(MainThreadQueue, ManyWorkersPostingWhileFramesRunLoseNothing) {
  hw::World world;
  world.CreateScene("Test");
  constexpr int kThreads = 4, kEach = 2000;
  std::atomic<bool> go{false};
  int ran = 0;  // main thread only
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kEach; ++i) hw::MainThreadQueue::Post([&ran] { ++ran; });
    });
  // Releases the workers together, so that their posts overlap each other and the frames.
  go = true;
  int frames = 0;
  // The frame limit turns a lost post into a failed count instead of an endless loop.
  while (ran < kThreads * kEach && frames < 1000000) {
    world.Step(0.0);
    ++frames;
  }
  for (auto& w : workers) w.join();
  // Takes in whatever was still queued if the limit ended the loop before the workers were done.
  world.Step(0.0);
  EXPECT_EQ(ran, kThreads * kEach);
}

}  // namespace
