#include "game/core/HushwoodEntry.h"

#include "game/core/TownPlaces.h"

namespace hw::game {

std::string HushwoodEntry::StartScene() const { return "MainMenu"; }

std::string HushwoodEntry::TourScene() const { return TownPlaces::kSceneName; }

std::vector<hw::TourView> HushwoodEntry::TourViews() const {
  std::vector<hw::TourView> views;
  for (const TownPlace& p : TownPlaces::Places()) views.push_back({p.name, p.viewPosition, p.viewTarget});
  return views;
}

// Every level is built for the town's scale: 1 m doors and 0.2 m steps.
hw::NavMeshBuildSettings HushwoodEntry::NavSettings() const { return TownPlaces::NavSettings(); }

hw::GameEntry& Entry() {
  static HushwoodEntry entry;
  return entry;
}

}  // namespace hw::game
