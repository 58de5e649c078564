#pragma once
// An object's tag: its name, and an id interned once when the tag is set, so that code
// asking "is this a door?" every frame compares two integers instead of two strings.
//
//   doorTag_ = hw::InternTag("Door");             // once, e.g. in OnCreate
//   if (hit->CompareTag(doorTag_)) ...            // per frame
//
// The same name gives the same id for the whole run; 0 is "untagged".
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace hw {

using TagId = uint32_t;
inline constexpr TagId kUntagged = 0;

// The id of a tag name, interned on first use. Safe from any thread.
TagId InternTag(std::string_view name);

class Tag {
 public:
  Tag() = default;
  explicit Tag(std::string_view name) { Set(name); }
  Tag& operator=(std::string_view name) {
    Set(name);
    return *this;
  }

  TagId Id() const { return id_; }
  const std::string& Name() const { return name_; }
  operator const std::string&() const { return name_; }
  bool empty() const { return name_.empty(); }
  void clear() { Set({}); }

  friend bool operator==(const Tag& a, std::string_view b) { return a.name_ == b; }
  friend bool operator==(const Tag& a, const Tag& b) { return a.id_ == b.id_; }

 private:
  void Set(std::string_view name) {
    name_.assign(name);
    id_ = InternTag(name);
  }
  std::string name_;
  TagId id_ = kUntagged;
};

std::ostream& operator<<(std::ostream& os, const Tag& t);

}  // namespace hw
