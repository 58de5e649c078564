#pragma once
// Stepped tasks as C++20 coroutines.
//
//   hw::Task OpenDoorCor() {
//     co_await hw::Seconds(0.5f);
//     co_await hw::Until([this] { return opened; });
//   }
//   StartTask(OpenDoorCor(), "OpenDoorCor");
//
// A task starts at once and runs to its first wait. Awaiting another Task runs it as a
// nested step; awaiting a TaskHandle waits for that separately started task to end.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace hw {

struct TaskState;
class Scheduler;

enum class WaitKind : uint8_t {
  None,
  NextFrame,    // the tasks phase of the next frame
  EndOfFrame,   // after the after-frame hooks and drawing of this frame
  PhysicsStep,  // after the next physics step
  Seconds,      // scaled time
  RealSeconds,  // unscaled time
  Until,        // predicate true, checked each frame
  While,        // predicate false, checked each frame
  OtherTask,    // another task has ended
};

class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(uint64_t id) : id_(id) {}
  uint64_t Id() const { return id_; }
  bool Valid() const { return id_ != 0; }
  // True while the task has not finished or been stopped.
  bool Running() const;
  explicit operator bool() const { return Valid(); }
  bool operator==(const TaskHandle&) const = default;

 private:
  uint64_t id_ = 0;
};

class Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    TaskState* state = nullptr;
    std::coroutine_handle<> continuation;
    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Task() = default;
  explicit Task(Handle h) : h_(h) {}
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  ~Task() {
    if (h_) h_.destroy();
  }

  // Nested: the awaiting task runs this one to its end, then continues.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume() noexcept {}

  Handle Release() { return std::exchange(h_, {}); }

 private:
  Handle h_;
};

// Awaitables. Each records its wait in the task's state; the scheduler resumes it.
struct WaitAwaiter {
  WaitKind kind;
  double amount = 0.0;
  std::function<bool()> pred;
  uint64_t other = 0;
  bool await_ready() const noexcept;
  void await_suspend(Task::Handle h) noexcept;
  void await_resume() const noexcept {}
};

inline WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0.0, {}, 0}; }
inline WaitAwaiter EndOfFrame() { return {WaitKind::EndOfFrame, 0.0, {}, 0}; }
inline WaitAwaiter NextPhysicsStep() { return {WaitKind::PhysicsStep, 0.0, {}, 0}; }
inline WaitAwaiter Seconds(double s) { return {WaitKind::Seconds, s, {}, 0}; }
inline WaitAwaiter RealSeconds(double s) { return {WaitKind::RealSeconds, s, {}, 0}; }
inline WaitAwaiter Until(std::function<bool()> pred) { return {WaitKind::Until, 0.0, std::move(pred), 0}; }
inline WaitAwaiter While(std::function<bool()> pred) { return {WaitKind::While, 0.0, std::move(pred), 0}; }
inline WaitAwaiter WaitFor(TaskHandle other) { return {WaitKind::OtherTask, 0.0, {}, other.Id()}; }

}  // namespace hw
