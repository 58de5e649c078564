#pragma once
// A list that keeps the two numbers a .NET List<T> is serialized with besides its entries:
// its capacity (the length of its backing array, grown 0, 4, 8, 16...) and its change
// counter (_version). Keeping them lets a written stream match the standard serializer's
// byte for byte, and lets a stream that was read be written back unchanged.
//
// The operations change both numbers exactly as List<T> does. Writing an entry in place
// through operator[] is like changing a field of a class entry: the counter stays.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/formats/nrbf/Nrbf.h"

namespace hw::nrbf {

template <class T> class List {
 public:
  using value_type = T;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  int Count() const { return int(items_.size()); }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  int Capacity() const { return capacity_; }
  int32_t Version() const { return version_; }

  T& operator[](size_t i) { return items_[i]; }
  const T& operator[](size_t i) const { return items_[i]; }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  const std::vector<T>& Items() const { return items_; }

  void Add(T item) {
    if (Count() == capacity_) Grow(Count() + 1);
    items_.push_back(std::move(item));
    ++version_;
  }
  void Insert(int index, T item) {
    if (index < 0 || index > Count()) return;
    if (Count() == capacity_) Grow(Count() + 1);
    items_.insert(items_.begin() + index, std::move(item));
    ++version_;
  }
  // list[i] = item: replaces the entry and counts as a change.
  void Set(int index, T item) {
    if (index < 0 || index >= Count()) return;
    items_[size_t(index)] = std::move(item);
    ++version_;
  }
  void RemoveAt(int index) {
    if (index < 0 || index >= Count()) return;
    items_.erase(items_.begin() + index);
    ++version_;
  }
  bool Remove(const T& item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return false;
    RemoveAt(int(it - items_.begin()));
    return true;
  }
  template <class P> int RemoveAll(P pred) {
    auto it = std::remove_if(items_.begin(), items_.end(), pred);
    int removed = int(items_.end() - it);
    if (removed == 0) return 0;
    items_.erase(it, items_.end());
    ++version_;
    return removed;
  }
  // Keeps the capacity, as List<T>.Clear does, and always counts as a change.
  void Clear() {
    items_.clear();
    ++version_;
  }
  // Sets the capacity (not below Count); 0 gives back the shared empty array.
  void SetCapacity(int capacity) {
    if (capacity < Count()) return;
    capacity_ = capacity;
  }

  // The state read from a stream. The caller has checked count <= capacity.
  void Restore(std::vector<T> items, int capacity, int32_t version) {
    items_ = std::move(items);
    capacity_ = std::max(capacity, Count());
    version_ = version;
  }

  // Entries, capacity and counter all equal.
  bool operator==(const List& o) const {
    return capacity_ == o.capacity_ && version_ == o.version_ && items_ == o.items_;
  }

 private:
  void Grow(int min) {
    constexpr int kMaxArrayLength = 0x7FEFFFFF;
    int next = capacity_ == 0 ? 4 : (capacity_ > kMaxArrayLength / 2 ? kMaxArrayLength : capacity_ * 2);
    capacity_ = std::max(next, min);
  }

  std::vector<T> items_;
  int capacity_ = 0;
  int32_t version_ = 0;
};

// "System.Collections.Generic.List`1[[Element, Library]]": the system class a List<T> of a
// library class is written as.
std::string ListClassName(const std::string& element, const std::string& library);
// Its metadata: _items (the element array), _size, _version.
ClassDecl ListClassDecl(const std::string& element, const std::string& library);

}  // namespace hw::nrbf
