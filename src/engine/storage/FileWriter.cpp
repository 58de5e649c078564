#include "engine/storage/FileWriter.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/storage/File.h"
#include "engine/system/Log.h"

namespace hw {
namespace {

struct Job {
  std::string path;
  std::string bytes;
  std::string what;
};

struct State {
  std::mutex mutex;
  std::condition_variable wake;  // to the worker: a job, or stop
  std::condition_variable done;  // to waiters: a job finished
  bool running = false;  // the worker is detached: a forked child has none and starts its own
  bool stop = false;
  std::vector<Job> pending;  // one per path, in the order first handed over
  std::string writing;       // the path being written now, "" when idle
  uint64_t finished = 0;
};

// Never destroyed: a save asked for from a static destructor must still find it.
State* gState = new State;
State& St() { return *gState; }

void Work(State& s) {
  std::unique_lock lock(s.mutex);
  for (;;) {
    s.wake.wait(lock, [&] { return s.stop || !s.pending.empty(); });
    if (s.pending.empty()) {  // stopping, and nothing left
      s.running = false;
      s.done.notify_all();
      return;
    }
    Job job = std::move(s.pending.front());
    s.pending.erase(s.pending.begin());
    s.writing = job.path;
    lock.unlock();
    const bool ok = File::WriteAtomic(job.path, job.bytes);
    if (!ok) LogError((job.what.empty() ? job.path : job.what) + " could not be written");
    job = {};  // free the bytes off the lock
    lock.lock();
    s.writing.clear();
    ++s.finished;
    s.done.notify_all();
  }
}

void StopAtExit() {
  State& s = St();
  std::unique_lock lock(s.mutex);
  s.stop = true;
  s.wake.notify_one();
  s.done.wait(lock, [&] { return !s.running; });
}

}  // namespace

void FileWriter::WriteAtomic(std::string path, std::string bytes, std::string what) {
  State& s = St();
  {
    std::unique_lock lock(s.mutex);
    if (s.stop) {  // past the exit: the worker is gone, write it here
      lock.unlock();
      if (!File::WriteAtomic(path, bytes)) LogError((what.empty() ? path : what) + " could not be written");
      return;
    }
    if (!s.running) {
      s.running = true;
      std::thread(Work, std::ref(s)).detach();
      static const bool hooks = [] {
        std::atexit(StopAtExit);
        // A forked child has no worker, and the parent's lock and waits mean nothing in it:
        // the child starts from a fresh state (the parent's files are the parent's to write).
        ::pthread_atfork([] { St().mutex.lock(); }, [] { St().mutex.unlock(); }, [] { gState = new State; });
        return true;
      }();
      (void)hooks;
    }
    auto it = std::find_if(s.pending.begin(), s.pending.end(), [&](const Job& j) { return j.path == path; });
    if (it != s.pending.end()) {
      // Not started yet: the newer bytes take its place. The old ones are freed off the lock.
      std::swap(it->bytes, bytes);
      it->what = std::move(what);
    } else {
      s.pending.push_back({std::move(path), std::move(bytes), std::move(what)});
    }
  }
  s.wake.notify_one();
}

void FileWriter::Wait() {
  State& s = St();
  std::unique_lock lock(s.mutex);
  s.done.wait(lock, [&] { return s.pending.empty() && s.writing.empty(); });
}

void FileWriter::Cancel(const std::string& path) {
  State& s = St();
  std::unique_lock lock(s.mutex);
  s.pending.erase(std::remove_if(s.pending.begin(), s.pending.end(), [&](const Job& j) { return j.path == path; }),
                  s.pending.end());
  s.done.wait(lock, [&] { return s.writing != path; });
}

uint64_t FileWriter::Finished() {
  State& s = St();
  std::lock_guard lock(s.mutex);
  return s.finished;
}

}  // namespace hw
