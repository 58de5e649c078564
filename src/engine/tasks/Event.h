#pragma once
// Static events: small typed callback lists.
//
// Raising with no subscriber does nothing. During a raise, a handler added is first called
// by the next raise, and a handler removed is not called again, even later in this raise.
// The same key subscribed twice is called twice; Unsubscribe removes the latest one.
//
// Scripts hold their subscriptions as Connections (Connect), or let the engine hold them
// while they are enabled (Component::SubscribeWhileEnabled), so they end with their owner.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/tasks/Connection.h"

namespace hw {

// Identifies a subscription: an owner object and an optional member-function tag.
struct EventKey {
  const void* owner = nullptr;
  char method[16] = {};
  bool operator==(const EventKey& o) const {
    return owner == o.owner && std::memcmp(method, o.method, sizeof method) == 0;
  }
  template <class T, class M> static EventKey Of(const T* obj, M m) {
    EventKey k;
    k.owner = obj;
    static_assert(sizeof(M) <= sizeof k.method, "member pointer too large");
    std::memcpy(k.method, &m, sizeof(M));
    return k;
  }
};

template <class... Args> class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  // Connections point at the event, so it stays where it was made.
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() { alive_.reset(); }

  void Subscribe(EventKey key, Handler h) { Add(key, std::move(h)); }
  // A subscription that is cut when the returned connection goes.
  [[nodiscard]] Connection Connect(Handler h) {
    uint64_t id = Add(EventKey{}, std::move(h));
    if (!alive_) alive_ = std::make_shared<char>(0);
    return Connection(alive_, this, &Event::CutById, id);
  }
  template <class T> [[nodiscard]] Connection Connect(T* obj, void (T::*m)(Args...)) {
    return Connect([obj, m](Args... a) { (obj->*m)(a...); });
  }
  template <class T> void Subscribe(T* obj, void (T::*m)(Args...)) {
    Subscribe(EventKey::Of(obj, m), [obj, m](Args... a) { (obj->*m)(a...); });
  }
  void Unsubscribe(EventKey key) {
    for (size_t i = entries_.size(); i-- > 0;) {
      if (entries_[i]->alive && entries_[i]->key == key) {
        entries_[i]->alive = false;
        dead_ = true;
        break;
      }
    }
    Sweep();
  }
  template <class T> void Unsubscribe(T* obj, void (T::*m)(Args...)) { Unsubscribe(EventKey::Of(obj, m)); }
  // Removes every handler of an owner.
  void UnsubscribeAll(const void* owner) {
    for (auto& e : entries_)
      if (e->alive && e->key.owner == owner) {
        e->alive = false;
        dead_ = true;
      }
    Sweep();
  }
  void Clear() {
    for (auto& e : entries_) e->alive = false;
    dead_ = true;
    Sweep();
  }

  // Cuts the subscription with that id (connections use it).
  void Cut(uint64_t id) {
    for (auto& e : entries_)
      if (e->alive && e->id == id) {
        e->alive = false;
        dead_ = true;
        break;
      }
    Sweep();
  }

  void Raise(Args... args) {
    if (entries_.empty()) return;
    ++raising_;
    size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
      // Entries stay where they are while the list grows, and removed ones are only swept
      // after the raise, so the handler is called in place: no copy, no allocation.
      Entry& e = *entries_[i];
      if (e.alive) e.handler(args...);
    }
    --raising_;
    Sweep();
  }
  void operator()(Args... args) { Raise(args...); }

  size_t Count() const {
    return size_t(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->alive; }));
  }
  bool Empty() const { return Count() == 0; }

 private:
  struct Entry {
    EventKey key;
    Handler handler;
    bool alive;
    uint64_t id;
  };
  uint64_t Add(EventKey key, Handler h) {
    uint64_t id = ++lastId_;
    entries_.push_back(std::make_unique<Entry>(Entry{key, std::move(h), true, id}));
    return id;
  }
  static void CutById(void* self, uint64_t id) { static_cast<Event*>(self)->Cut(id); }
  void Sweep() {
    if (raising_ > 0 || !dead_) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->alive; }),
                   entries_.end());
    dead_ = false;
  }
  std::vector<std::unique_ptr<Entry>> entries_;
  int raising_ = 0;
  bool dead_ = false;
  uint64_t lastId_ = 0;
  std::shared_ptr<char> alive_;  // made by the first Connect; connections watch it
};

}  // namespace hw
