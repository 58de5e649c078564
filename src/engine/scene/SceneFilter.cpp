/*
 * Cuts the object trees of an include down to the listed component types. Each level's children
 * are filtered before their parent is judged. A parent that keeps no component and loses its last
 * child therefore goes too.
 */
#include "engine/scene/SceneFilter.h"

#include <algorithm>

namespace hw {
namespace {

const SceneComponentDesc* Kept(const std::vector<SceneComponentDesc>& keep, const std::string& type) {
  for (const SceneComponentDesc& k : keep)
    if (k.type == type) return &k;
  return nullptr;
}

// Returns whether the object still holds anything.
bool Filter(SceneObjectDesc& o, const std::vector<SceneComponentDesc>& keep) {
  std::vector<SceneComponentDesc> comps;
  for (SceneComponentDesc& c : o.components) {
    const SceneComponentDesc* k = Kept(keep, c.type);
    if (!k) continue;
    // Each listed field first clears the earlier ones of its name: an authored "static false"
    // gives way to a listed "static true", and a field listed twice keeps its last value.
    for (const SceneFieldDesc& f : k->fields) {
      auto same = [&](const SceneFieldDesc& g) { return g.name == f.name; };
      c.fields.erase(std::remove_if(c.fields.begin(), c.fields.end(), same), c.fields.end());
      c.fields.push_back(f);
    }
    comps.push_back(std::move(c));
  }
  o.components = std::move(comps);
  FilterIncludedObjects(o.children, keep);
  return !o.components.empty() || !o.children.empty();
}

}  // namespace

void FilterIncludedObjects(std::vector<SceneObjectDesc>& roots, const std::vector<SceneComponentDesc>& keep) {
  std::vector<SceneObjectDesc> out;
  for (SceneObjectDesc& o : roots)
    if (o.active && Filter(o, keep)) out.push_back(std::move(o));
  roots = std::move(out);
}

}  // namespace hw
