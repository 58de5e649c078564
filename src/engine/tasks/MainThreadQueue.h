#pragma once
// Work handed to the main loop from any thread: a worker (a web request, an ad network's
// thread) posts a function, and the frame loop runs it at the start of the next frame, on
// the main thread, before any script of that frame. Posts keep their order.
//
// The frame never waits here: if a worker holds the queue at that moment, what it posted
// runs one frame later. A function posted while the queue runs waits for the next frame too.
// Whatever is still queued when the world ends is dropped unrun.
//
// Lockstep (headless runs with a fixed frame time): a worker that takes work whose results it
// will post says so (BeginWork ... EndWork), and each frame first waits, a bounded while, for
// such work to be done, so the results land in the same frame on every run. A windowed game
// never runs in lockstep and never waits.
#include <cstddef>
#include <functional>

namespace hw {

class MainThreadQueue {
 public:
  // Any thread.
  static void Post(std::function<void()> fn);
  static size_t Pending();
  // True on the thread that runs the frame loop (the one that made the first World, or the
  // one that last ran the queue).
  static bool IsMainThread();

  // Any thread: work under way whose results will be posted; EndWork once they are.
  static void BeginWork();
  static void EndWork();
  static void SetLockstep(bool on);
  static bool Lockstep();

  // The frame loop, once a frame. Returns how many functions ran.
  static size_t RunPending();
  // Drops everything queued, unrun (the world ends).
  static void Discard();
  // Marks the calling thread as the main one (the world does this when it is made).
  static void AdoptCurrentThread();
};

}  // namespace hw
