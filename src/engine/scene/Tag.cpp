#include "engine/scene/Tag.h"

#include <mutex>
#include <ostream>
#include <unordered_map>

namespace hw {

namespace {
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
}  // namespace

TagId InternTag(std::string_view name) {
  if (name.empty()) return kUntagged;
  // Tags are set while scenes are built, which background loads may do off the main thread.
  static std::mutex mutex;
  static std::unordered_map<std::string, TagId, NameHash, std::equal_to<>> ids;
  std::lock_guard lock(mutex);
  if (auto it = ids.find(name); it != ids.end()) return it->second;
  TagId id = TagId(ids.size() + 1);
  ids.emplace(std::string(name), id);
  return id;
}

std::ostream& operator<<(std::ostream& os, const Tag& t) { return os << t.Name(); }

}  // namespace hw
