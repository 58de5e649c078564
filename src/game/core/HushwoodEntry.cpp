#include "game/core/HushwoodEntry.h"

#include "engine/scene/GameObject.h"
#include "game/core/TownPlaces.h"
#include "game/devices/ComponentDisableByDistance.h"
#include "game/devices/RenderDisableByDistance.h"

namespace hw::game {

std::string HushwoodEntry::StartScene() const { return "MainMenu"; }

std::string HushwoodEntry::TourScene() const { return TownPlaces::kSceneName; }

std::vector<hw::TourView> HushwoodEntry::TourViews() const {
  std::vector<hw::TourView> views;
  for (const TownPlace& p : TownPlaces::Places()) views.push_back({p.name, p.viewPosition, p.viewTarget});
  return views;
}

// The tour looks at every place from its own camera, far from the player: distance culling
// would hide what it came to see.
void HushwoodEntry::BeginTour() {
  for (auto* c : hw::GameObject::FindObjectsOfType<RenderDisableByDistance>(true)) c->ShowAllAndStop();
  for (auto* c : hw::GameObject::FindObjectsOfType<ComponentDisableByDistance>(true)) c->EnableAndStop();
}

// Every level is built for the town's scale: 1 m doors and 0.2 m steps.
hw::NavMeshBuildSettings HushwoodEntry::NavSettings() const { return TownPlaces::NavSettings(); }

hw::GameEntry& Entry() {
  static HushwoodEntry entry;
  return entry;
}

}  // namespace hw::game
