/*
 * Runs coroutine tasks and delayed calls for the frame loop. Start takes over a task's frame,
 * registers a TaskState and runs the first step immediately. Each wait records in that state its
 * condition and the innermost coroutine to continue, the leaf. The phase methods test waiting
 * tasks with Ready and step them through Resume, which hands ended ones to Finish. Finished states
 * stay in the list until Compact, so indexes hold during a phase.
 */
#include "engine/tasks/Scheduler.h"

#include <algorithm>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/system/Log.h"
#include "engine/tasks/Time.h"

namespace hw {

namespace {
Scheduler* gScheduler = nullptr;
}

Scheduler::Scheduler() { gScheduler = this; }
Scheduler::~Scheduler() {
  Clear();
  // A scheduler made later may have taken the pointer over, and then it must keep it.
  if (gScheduler == this) gScheduler = nullptr;
}

// Needs a live scheduler, as it dereferences the pointer; Active returns null when there is none.
Scheduler& Scheduler::Get() { return *gScheduler; }
Scheduler* Scheduler::Active() { return gScheduler; }

bool TaskHandle::Running() const { return id_ != 0 && gScheduler && gScheduler->IsRunning(id_); }

// A nested task hands control straight back to the parent that awaited it, which becomes the leaf
// again. A root has no parent, so it is only marked done, and Resume destroys its frame once the
// step has returned. After a stop request the parent is not continued either.
std::coroutine_handle<> Task::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation && p.state && !p.state->stopRequested) {
    p.state->leaf = p.continuation;
    return p.continuation;
  }
  if (p.state && !p.continuation) p.state->done = true;
  return std::noop_coroutine();
}

void Task::promise_type::unhandled_exception() {
  std::string what = "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  LogError("task " + (state ? state->name : std::string("?")) + " stopped by an exception: " + what);
  // Ends the whole chain: the final awaiter sees the flag and does not continue a parent, and
  // Resume then finishes the task.
  if (state) state->stopRequested = true;
}

// The awaited task joins its parent's TaskState and becomes the leaf. Returning its handle starts
// it within the same step, without waiting for a frame.
std::coroutine_handle<> Task::await_suspend(Handle parent) noexcept {
  promise_type& p = h_.promise();
  p.state = parent.promise().state;
  p.continuation = parent;
  if (p.state) p.state->leaf = h_;
  return h_;
}

// True means no suspension: the task goes on in the same step. An empty predicate lets While pass
// at once but keeps Until waiting until the task is stopped.
bool WaitAwaiter::await_ready() const noexcept {
  if (kind == WaitKind::Until) return pred && pred();
  if (kind == WaitKind::While) return !pred || !pred();
  if (kind == WaitKind::OtherTask) return !TaskHandle(other).Running();
  return false;
}

void WaitAwaiter::await_suspend(Task::Handle h) noexcept {
  TaskState* s = h.promise().state;
  if (!s) return;
  s->leaf = h;
  s->wait = kind;
  // Ready asks for a later frame than this one, so a timed wait armed in frame 10 resumes in frame
  // 11 at the earliest, even for zero seconds.
  s->armedFrame = Time::frameCount;
  s->armedPhysicsStep = gScheduler ? gScheduler->physicsStepCount : 0;
  s->other = other;
  s->pred = std::move(pred);
  if (kind == WaitKind::Seconds) s->wakeTime = Time::time + amount;
  if (kind == WaitKind::RealSeconds) s->wakeTime = Time::unscaledTime + amount;
}

TaskHandle Scheduler::Start(Component* owner, Task task, std::string_view name) {
  Task::Handle h = task.Release();
  if (!h) return {};
  auto st = std::make_unique<TaskState>();
  st->id = nextId_++;
  st->owner = owner;
  st->name = std::string(name);
  st->root = h;
  st->leaf = h;
  h.promise().state = st.get();
  TaskState* raw = st.get();
  tasks_.push_back(std::move(st));
  byId_[raw->id] = raw;
  // Copied before the first step, which may already end the task; the handle then simply reports
  // it as not running.
  uint64_t id = raw->id;
  Resume(*raw);
  return TaskHandle(id);
}

bool Scheduler::IsRunning(uint64_t id) const { return byId_.count(id) != 0; }

void Scheduler::Resume(TaskState& s) {
  // Steps nest when a task starts another, so the outer task is restored afterwards.
  TaskState* prev = current_;
  current_ = &s;
  s.running = true;
  // Cleared before resuming so that an old wait cannot fire again; Ready never accepts None.
  s.wait = WaitKind::None;
  s.leaf.resume();
  s.running = false;
  current_ = prev;
  if (s.done || s.stopRequested) Finish(s);
}

void Scheduler::Finish(TaskState& s) {
  if (s.root) {
    s.root.destroy();
    s.root = {};
  }
  s.pred = nullptr;
  s.done = true;
  // From here handles and tasks waiting on this one see it as ended, though its state stays in the
  // list until Compact.
  byId_.erase(s.id);
  needsCompact_ = true;
}

void Scheduler::Stop(uint64_t id) {
  auto it = byId_.find(id);
  if (it == byId_.end()) return;
  TaskState& s = *it->second;
  // A task cannot be destroyed while its own step is on the stack: it ends when the step returns.
  if (s.running) {
    s.stopRequested = true;
    return;
  }
  Finish(s);
}

// By index over the tasks there when the stop began: ending a task destroys its frame, and
// a destructor there may start another, which lives on.
void Scheduler::StopByName(Component* owner, std::string_view name) {
  for (size_t i = 0, n = tasks_.size(); i < n; ++i) {
    // Refers to the heap-allocated state, not the list slot, so it stays valid if the list grows
    // during the stop.
    TaskState& t = *tasks_[i];
    if (!t.done && t.owner == owner && t.name == name) Stop(t.id);
  }
}

void Scheduler::StopAll(Component* owner) {
  for (size_t i = 0, n = tasks_.size(); i < n; ++i) {
    TaskState& t = *tasks_[i];
    if (!t.done && t.owner == owner) Stop(t.id);
  }
}

bool Scheduler::Ready(const TaskState& s, WaitKind phase) const {
  switch (s.wait) {
    case WaitKind::NextFrame:
      return phase == WaitKind::NextFrame && Time::frameCount > s.armedFrame;
    case WaitKind::Seconds:
      return phase == WaitKind::NextFrame && Time::frameCount > s.armedFrame && Time::time >= s.wakeTime;
    case WaitKind::RealSeconds:
      return phase == WaitKind::NextFrame && Time::frameCount > s.armedFrame && Time::unscaledTime >= s.wakeTime;
    // Condition waits have no frame check, so one armed before this frame's phase can end in that
    // same phase.
    case WaitKind::Until:
      return phase == WaitKind::NextFrame && s.pred && s.pred();
    case WaitKind::While:
      return phase == WaitKind::NextFrame && (!s.pred || !s.pred());
    case WaitKind::OtherTask:
      return phase == WaitKind::NextFrame && !IsRunning(s.other);
    case WaitKind::EndOfFrame:
      return phase == WaitKind::EndOfFrame;
    case WaitKind::PhysicsStep:
      // A wait armed at count 7 needs 8; ResumePhysicsStep does not advance the count itself.
      return phase == WaitKind::PhysicsStep && physicsStepCount > s.armedPhysicsStep;
    case WaitKind::None:
      return false;
  }
  return false;
}

// Each phase visits the tasks that existed when it began, once each, in start order.
// Tasks started during the phase already ran their first step and wait for the next one.
#define HW_RUN_PHASE(PHASE)                                        \
  do {                                                             \
    ++depth_;                                                      \
    size_t n = tasks_.size();                                      \
    for (size_t i = 0; i < n; ++i) {                               \
      TaskState* s = tasks_[i].get();                              \
      if (!s->done && !s->running && Ready(*s, PHASE)) Resume(*s); \
    }                                                              \
    --depth_;                                                      \
    Compact();                                                     \
  } while (0)

void Scheduler::ResumeFrameTasks() { HW_RUN_PHASE(WaitKind::NextFrame); }
void Scheduler::ResumeEndOfFrame() { HW_RUN_PHASE(WaitKind::EndOfFrame); }
void Scheduler::ResumePhysicsStep() { HW_RUN_PHASE(WaitKind::PhysicsStep); }
#undef HW_RUN_PHASE

// Erasing shifts the indexes a phase loops over, so it is put off until the outermost phase has
// ended.
void Scheduler::Compact() {
  if (depth_ > 0 || !needsCompact_) return;
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return t->done; }), tasks_.end());
  needsCompact_ = false;
}

// A negative delay counts as zero, and a rate of zero or less means the call runs once.
void Scheduler::AddDelayedCall(Component* owner, std::string name, double delay, double rate,
                               std::function<void()> fn) {
  calls_.push_back(DelayedCall{owner, std::move(name), Time::time + std::max(0.0, delay), rate, std::move(fn)});
}

void Scheduler::CancelDelayedCall(Component* owner, std::string_view name) {
  for (auto& c : calls_)
    if (c.owner == owner && (name.empty() || c.name == name)) c.cancelled = true;
  // While RunDelayedCalls is looping, entries are only marked: erasing would shift its indexes and
  // could destroy the function being run.
  if (!runningCalls_)
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const DelayedCall& c) { return c.cancelled; }),
                 calls_.end());
}

bool Scheduler::HasDelayedCall(const Component* owner, std::string_view name) const {
  for (auto& c : calls_)
    if (!c.cancelled && c.owner == owner && (name.empty() || c.name == name)) return true;
  return false;
}

void Scheduler::RunDelayedCalls() {
  runningCalls_ = true;
  size_t n = calls_.size();
  for (size_t i = 0; i < n; ++i) {
    if (calls_[i].cancelled || Time::time < calls_[i].due) continue;
    // Calls of an inactive object wait until it is active again.
    Component* owner = calls_[i].owner;
    if (owner && owner->gameObject && !owner->gameObject->ActiveInHierarchy()) continue;
    if (calls_[i].rate > 0) {
      calls_[i].due += calls_[i].rate;
      // Keeps the rhythm but skips missed runs. Due at 1.0 with rate 0.5 and run at 1.1, the next
      // is 1.5; run at 3.0, 1.5 is already past, so the next is 3.5.
      if (calls_[i].due <= Time::time) calls_[i].due = Time::time + calls_[i].rate;
    } else {
      // Marked before the call, so HasDelayedCall no longer counts this entry while its function
      // runs, and a cancel made there has nothing left to do.
      calls_[i].cancelled = true;
    }
    // Called in place: new calls only append, and cancelled ones are swept after the loop.
    if (calls_[i].fn) calls_[i].fn();
  }
  runningCalls_ = false;
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const DelayedCall& c) { return c.cancelled; }),
               calls_.end());
}

void Scheduler::Clear() {
  for (auto& t : tasks_)
    if (t->root) {
      // A coroutine handle does not own its frame, so each remaining one is destroyed explicitly
      // before its state is dropped.
      t->root.destroy();
      t->root = {};
    }
  tasks_.clear();
  byId_.clear();
  calls_.clear();
  current_ = nullptr;
  depth_ = 0;
}

}  // namespace hw
