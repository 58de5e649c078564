#pragma once
// A filtered include: the included file's objects seen through a list of component types.
//
//   include "town_generated.scene" {
//     component MeshRenderer { static true }
//   }
//
// keeps only the listed components (each copy gets the listed fields, replacing its own),
// leaves out inactive objects (nothing is left that could wake them) and objects left with
// neither components nor children. The menu uses it to show the town as looks only.
#include <vector>

#include "engine/scene/SceneFile.h"

namespace hw {

void FilterIncludedObjects(std::vector<SceneObjectDesc>& roots, const std::vector<SceneComponentDesc>& keep);

}  // namespace hw
