#pragma once
// Runs the stepped tasks and the delayed calls of every component, phase by phase.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/tasks/Task.h"

namespace hw {

class Component;

struct TaskState {
  uint64_t id = 0;
  Component* owner = nullptr;
  std::string name;
  Task::Handle root;
  std::coroutine_handle<> leaf;
  WaitKind wait = WaitKind::None;
  uint64_t armedFrame = 0;      // frame in which the wait began
  uint64_t armedPhysicsStep = 0;
  double wakeTime = 0.0;
  std::function<bool()> pred;
  uint64_t other = 0;
  bool done = false;
  bool stopRequested = false;
  bool running = false;
};

class Scheduler {
 public:
  Scheduler();
  ~Scheduler();
  static Scheduler& Get();      // the world's scheduler; a World must exist
  static Scheduler* Active();   // null when no World exists

  TaskHandle Start(Component* owner, Task task, std::string_view name);
  bool IsRunning(uint64_t id) const;
  void Stop(uint64_t id);
  void StopByName(Component* owner, std::string_view name);
  void StopAll(Component* owner);
  size_t TaskCount() const { return byId_.size(); }

  // Phases, called by the frame loop.
  void ResumeFrameTasks();    // NextFrame, Seconds, RealSeconds, Until, While, OtherTask
  void ResumeEndOfFrame();
  void ResumePhysicsStep();
  void RunDelayedCalls();

  void AddDelayedCall(Component* owner, std::string name, double delay, double rate, std::function<void()> fn);
  void CancelDelayedCall(Component* owner, std::string_view name);  // empty name: all of owner's
  bool HasDelayedCall(const Component* owner, std::string_view name) const;

  // The task whose step is running now (null outside tasks).
  TaskState* Current() const { return current_; }
  uint64_t physicsStepCount = 0;

  // Drops everything (world teardown).
  void Clear();

 private:
  void Resume(TaskState& s);
  void Finish(TaskState& s);
  void Compact();
  bool Ready(const TaskState& s, WaitKind phase) const;

  std::vector<std::unique_ptr<TaskState>> tasks_;
  std::unordered_map<uint64_t, TaskState*> byId_;
  uint64_t nextId_ = 1;
  TaskState* current_ = nullptr;
  int depth_ = 0;
  bool needsCompact_ = false;

  struct DelayedCall {
    Component* owner;
    std::string name;
    double due;
    double rate;  // < 0: once
    std::function<void()> fn;
    bool cancelled = false;
  };
  std::deque<DelayedCall> calls_;  // a deque: a call made while calls run leaves the others in place
  bool runningCalls_ = false;
};

}  // namespace hw
