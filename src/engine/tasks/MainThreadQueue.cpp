#include "engine/tasks/MainThreadQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace hw {
namespace {

struct Queue {
  std::mutex mutex;
  std::vector<std::function<void()>> posted;   // under mutex
  std::vector<std::function<void()>> running;  // main thread only; keeps its capacity
  std::atomic<size_t> count{0};
  std::atomic<std::thread::id> main{std::this_thread::get_id()};
  std::condition_variable idle;  // under mutex: work reached 0
  int work = 0;                  // under mutex
  std::atomic<bool> lockstep{false};
};

// A worker that never reports back must not hang a headless run for good.
constexpr auto kLockstepWait = std::chrono::seconds(5);

// Never destroyed: worker threads may still post while the program exits.
Queue& Q() {
  static Queue* q = new Queue;
  return *q;
}

}  // namespace

void MainThreadQueue::Post(std::function<void()> fn) {
  if (!fn) return;
  Queue& q = Q();
  std::lock_guard lock(q.mutex);
  q.posted.push_back(std::move(fn));
  q.count.fetch_add(1, std::memory_order_relaxed);
}

size_t MainThreadQueue::Pending() { return Q().count.load(std::memory_order_relaxed); }

bool MainThreadQueue::IsMainThread() { return Q().main.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

void MainThreadQueue::AdoptCurrentThread() { Q().main.store(std::this_thread::get_id(), std::memory_order_relaxed); }

void MainThreadQueue::BeginWork() {
  Queue& q = Q();
  std::lock_guard lock(q.mutex);
  ++q.work;
}

void MainThreadQueue::EndWork() {
  Queue& q = Q();
  std::lock_guard lock(q.mutex);
  if (q.work > 0 && --q.work == 0) q.idle.notify_all();
}

void MainThreadQueue::SetLockstep(bool on) { Q().lockstep.store(on, std::memory_order_relaxed); }
bool MainThreadQueue::Lockstep() { return Q().lockstep.load(std::memory_order_relaxed); }

size_t MainThreadQueue::RunPending() {
  Queue& q = Q();
  const bool lockstep = q.lockstep.load(std::memory_order_relaxed);
  if (!lockstep && q.count.load(std::memory_order_relaxed) == 0) return 0;
  q.main.store(std::this_thread::get_id(), std::memory_order_relaxed);
  {
    std::unique_lock lock(q.mutex, std::defer_lock);
    if (lockstep) {
      lock.lock();
      q.idle.wait_for(lock, kLockstepWait, [&] { return q.work == 0; });
    } else if (!lock.try_lock()) {
      return 0;  // a worker is posting: take it next frame
    }
    if (!q.running.empty()) return 0;  // called from inside a queued function
    q.running.swap(q.posted);
    q.count.store(0, std::memory_order_relaxed);
  }
  const size_t n = q.running.size();
  for (auto& fn : q.running) fn();
  q.running.clear();
  return n;
}

void MainThreadQueue::Discard() {
  Queue& q = Q();
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(q.mutex);
    dropped.swap(q.posted);
    q.count.store(0, std::memory_order_relaxed);
  }
  // Destroyed outside the lock: a closure's destructor may post.
}

}  // namespace hw
