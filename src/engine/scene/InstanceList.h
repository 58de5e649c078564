#pragma once
// The live instances of one class, for classes that must be found without a scene search
// (cameras, lights, buttons, ladders...). The rule: an instance is in its class's list while
// it is enabled and its object active, from OnEnable to OnDisable; a disabled one is never
// in it. Removal swaps the last one into the hole, so order is not kept (a class that needs
// an order keeps its own key, as Camera does); walk backwards to remove while walking.
//
//   class Camera : public Component {
//     static inline hw::InstanceList<Camera> all;
//     hw::InstanceSlot slot_;
//     void OnEnable() override { all.Add(this, slot_); }
//     void OnDisable() override { all.Remove(slot_); }
//   };
//
// A slot still listed when it is destroyed (an instance made and torn down without its
// OnDisable) takes itself out, so the list never holds a freed instance.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hw {

// The instance's place in its list; -1 while it is not in it.
struct InstanceSlot {
  InstanceSlot() = default;
  InstanceSlot(const InstanceSlot&) = delete;
  InstanceSlot& operator=(const InstanceSlot&) = delete;
  ~InstanceSlot() {
    if (Listed()) remove_(list_, *this);
  }
  int32_t index = -1;
  bool Listed() const { return index >= 0; }

 private:
  template <class T> friend class InstanceList;
  void* list_ = nullptr;
  void (*remove_)(void*, InstanceSlot&) = nullptr;
};

template <class T> class InstanceList {
 public:
  InstanceList() = default;
  InstanceList(const InstanceList&) = delete;
  InstanceList& operator=(const InstanceList&) = delete;
  ~InstanceList() {
    for (InstanceSlot* s : slots_) s->index = -1;
  }

  void Add(T* item, InstanceSlot& slot) {
    if (slot.index >= 0) return;
    slot.index = int32_t(items_.size());
    slot.list_ = this;
    slot.remove_ = &InstanceList::RemoveFrom;
    items_.push_back(item);
    slots_.push_back(&slot);
  }
  void Remove(InstanceSlot& slot) {
    if (slot.index < 0 || slot.list_ != this) return;
    size_t i = size_t(slot.index), last = items_.size() - 1;
    if (i != last) {
      items_[i] = items_[last];
      slots_[i] = slots_[last];
      slots_[i]->index = int32_t(i);
    }
    items_.pop_back();
    slots_.pop_back();
    slot.index = -1;
    slot.list_ = nullptr;
  }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  T* operator[](size_t i) const { return items_[i]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  const std::vector<T*>& Items() const { return items_; }

 private:
  static void RemoveFrom(void* list, InstanceSlot& slot) { static_cast<InstanceList*>(list)->Remove(slot); }
  std::vector<T*> items_;
  std::vector<InstanceSlot*> slots_;
};

}  // namespace hw
