#pragma once
// A scoped subscription: cut when it is destroyed, reset or moved over. It never outlives
// its event: an event that goes first (a button destroyed before its listener) leaves the
// connection empty, not dangling.
#include <cstdint>
#include <memory>
#include <utility>

namespace hw {

class Connection {
 public:
  Connection() = default;
  Connection(std::weak_ptr<void> alive, void* event, void (*cut)(void*, uint64_t), uint64_t id)
      : alive_(std::move(alive)), event_(event), cut_(cut), id_(id) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Connection(Connection&& o) noexcept { *this = std::move(o); }
  Connection& operator=(Connection&& o) noexcept {
    if (this != &o) {
      Reset();
      alive_ = std::move(o.alive_);
      event_ = std::exchange(o.event_, nullptr);
      cut_ = std::exchange(o.cut_, nullptr);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  ~Connection() { Reset(); }

  // Cuts the subscription now; harmless when already cut or when the event is gone.
  void Reset() {
    if (event_ && !alive_.expired()) cut_(event_, id_);
    alive_.reset();
    event_ = nullptr;
    cut_ = nullptr;
    id_ = 0;
  }
  bool Connected() const { return event_ && !alive_.expired(); }
  // Expires when the event goes; still answers after the connection is cut.
  const std::weak_ptr<void>& EventAlive() const { return alive_; }

 private:
  std::weak_ptr<void> alive_;
  void* event_ = nullptr;
  void (*cut_)(void*, uint64_t) = nullptr;
  uint64_t id_ = 0;
};

}  // namespace hw
